#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace tarvenor {

/// Whether a user could have written a file, as far as can be told.
enum class WriterTrust {
    Could,    ///< the owner, the superuser, a member of a group that may write, or anyone
    CouldNot, ///< the user database says this user may not write the file
    Unknown,  ///< only the group may write it, and the user database cannot say whether this
              ///< user is in that group (the user or the group is not in it)
};

/// Whether user could have written the file that file describes: its owner (who may always
/// give themselves the right), the superuser, a member of its group when the group may write
/// it, or anyone when everyone may. What a journal says is trusted only from such a user.
WriterTrust writerTrust(uid_t user, const struct stat& file);

} // namespace tarvenor

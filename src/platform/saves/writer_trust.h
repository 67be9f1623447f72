#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace tarvenor {

/// True when user could have written the file that file describes: its owner (who may always
/// give themselves the right), the superuser, a member of its group when the group may write
/// it, or anyone when everyone may. What a journal says is trusted only from such a user.
bool couldWrite(uid_t user, const struct stat& file);

} // namespace tarvenor

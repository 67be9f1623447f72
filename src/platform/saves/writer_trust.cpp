#include "platform/saves/writer_trust.h"

#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace tarvenor {
namespace {

/// Group membership as the user database has it. The group a file was created with says
/// nothing: a folder with the set-group-ID bit hands its group to every file made in it.
WriterTrust membership(uid_t user, gid_t group)
{
    std::vector<char> buffer(16384);
    passwd account{};
    passwd* found = nullptr;
    if (::getpwuid_r(user, &account, buffer.data(), buffer.size(), &found) != 0 || !found)
        return WriterTrust::Unknown;
    if (found->pw_gid == group)
        return WriterTrust::Could;
    const std::string name = found->pw_name;
    std::vector<char> groupBuffer(65536);
    struct group entry {};
    struct group* groupFound = nullptr;
    if (::getgrgid_r(group, &entry, groupBuffer.data(), groupBuffer.size(), &groupFound) != 0
        || !groupFound)
        return WriterTrust::Unknown;
    for (char** member = groupFound->gr_mem; member && *member; ++member) {
        if (name == *member)
            return WriterTrust::Could;
    }
    return WriterTrust::CouldNot;
}

} // namespace

WriterTrust writerTrust(uid_t user, const struct stat& file)
{
    if (user == 0 || user == file.st_uid || (file.st_mode & S_IWOTH) != 0)
        return WriterTrust::Could;
    if ((file.st_mode & S_IWGRP) == 0)
        return WriterTrust::CouldNot;
    return membership(user, file.st_gid);
}

} // namespace tarvenor

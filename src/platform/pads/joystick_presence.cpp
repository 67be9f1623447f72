/*
 * Decides whether a joystick is plugged in without opening any device, only by listing folders and
 * reading udev records. It counts a js node, an event node that udev marks ID_INPUT_JOYSTICK, or a
 * by-id link ending "-joystick".
 */
#include "platform/pads/joystick_presence.h"

#include <dirent.h>
#include <fstream>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tarvenor {
namespace {

/// Calls found with each name in folder until it answers true.
template <class Found> bool anyEntry(const std::string& folder, Found found)
{
    DIR* dir = ::opendir(folder.c_str());
    // A folder that is missing or unreadable gives false.
    if (dir == nullptr)
        return false;
    bool answer = false;
    while (const dirent* entry = ::readdir(dir)) {
        // The first name that answers true stops the listing. "." and ".." are passed too, and
        // they fail every test used here.
        if (found(std::string_view(entry->d_name))) {
            answer = true;
            break;
        }
    }
    ::closedir(dir);
    return answer;
}

/// What udev recorded for the character device that path is.
bool udevSaysJoystick(const std::string& path, const std::string& udevData)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    // udev's record for a character device is named after its numbers: major 13, minor 70 reads
    // "c13:70". A missing record yields no lines, and so false.
    std::ifstream record(udevData + "/c" + std::to_string(major(st.st_rdev)) + ":"
                         + std::to_string(minor(st.st_rdev)));
    std::string line;
    while (std::getline(record, line)) {
        if (line == "E:ID_INPUT_JOYSTICK=1")
            return true;
    }
    return false;
}

} // namespace

bool joystickPresent(const std::string& inputFolder, const std::string& udevData)
{
    const bool node = anyEntry(inputFolder, [&](std::string_view name) {
        if (name.starts_with("js"))
            return true;
        return name.starts_with("event")
               && udevSaysJoystick(inputFolder + "/" + std::string(name), udevData);
    });
    // The by-id folder is listed only when the nodes themselves showed no joystick.
    return node || anyEntry(inputFolder + "/by-id", [](std::string_view name) {
               return name.ends_with("-joystick");
           });
}

} // namespace tarvenor

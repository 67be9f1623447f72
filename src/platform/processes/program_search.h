#pragma once

#include "platform/processes/program_kind.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace tarvenor {

/// Where a bare program name was found, and what kind of file it is.
struct ProgramLookup {
    std::filesystem::path found; ///< empty when nothing usable was found
    ProgramKind kind = ProgramKind::Unusable;
    WindowsMachine machine = WindowsMachine::None;
    std::string reason; ///< why nothing was found: the first unusable candidate, or "not found"
};

/// The first usable file called name in places, in order. An unusable one (a folder, a file
/// without the run bit) does not hide a usable one further on.
ProgramLookup findProgram(const std::string& name,
                          const std::vector<std::filesystem::path>& places);

/// The places searched for a bare program name, in order: the program directory, then every
/// absolute directory of the PATH value.
std::vector<std::filesystem::path> programSearchPlaces(const std::filesystem::path& programDir,
                                                       const char* pathValue);

/// The absolute directories of the PATH value, in order; empty and relative entries, which would
/// mean the current directory, are left out.
std::vector<std::filesystem::path> pathSearchPlaces(const char* pathValue);

/// The first program of names (in order of names, then of places) that can be started directly,
/// or an empty path.
std::filesystem::path findNativeProgram(std::initializer_list<const char*> names,
                                        const std::vector<std::filesystem::path>& places);

/// The first usable wine in the absolute directories of the PATH value, or an empty path.
std::filesystem::path findWine(const char* pathValue);

} // namespace tarvenor

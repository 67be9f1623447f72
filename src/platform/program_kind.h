#pragma once

#include <filesystem>
#include <string>

namespace tarvenor {

/// How a found program file can be started.
enum class ProgramKind {
    Native,   ///< started directly: an ELF program, a script, anything with the run bit
    Windows,  ///< a Windows executable, started through Wine
    Unusable, ///< neither; the reason says why
};

/// The kind of a program file and, for Unusable, the reason.
struct ProgramFile {
    ProgramKind kind = ProgramKind::Unusable;
    std::string reason;
};

/// Looks at a program file's type, mode and first two bytes. Never blocks: a FIFO or device in
/// the program's place is refused without being opened for reading.
ProgramFile classifyProgram(const std::filesystem::path& file);

} // namespace tarvenor

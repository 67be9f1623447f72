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

/// The processor a Windows program is made for, from its PE header's machine field.
enum class WindowsMachine { None, I386, Amd64, Other };

/// The kind of a program file and, for Unusable, the reason.
struct ProgramFile {
    ProgramKind kind = ProgramKind::Unusable;
    std::string reason;
    WindowsMachine machine = WindowsMachine::None; ///< for Windows programs
};

/// Looks at a program file's type, mode and header. A Windows program starts with "MZ" and has
/// a PE signature where its DOS header points; anything else is judged by its run bit. Never
/// blocks: a FIFO or device in the program's place is refused without being opened for reading.
ProgramFile classifyProgram(const std::filesystem::path& file);

} // namespace tarvenor

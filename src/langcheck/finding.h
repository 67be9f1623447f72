#pragma once

#include <string>

namespace tarvenor::langcheck {

/// How much a finding matters: notes inform, warnings and errors make the check fail.
enum class Severity { Note, Warning, Error };

/// One line of the check's report.
struct Finding {
    Severity severity = Severity::Warning;
    int line = 0;      ///< 1-based line of the file, 0 when the finding has none
    std::string where; ///< "[Main] run_this_game", "encoding", "file"...
    std::string message;
};

/// "FILE:LINE: warning: WHERE: MESSAGE", the line number left out when there is none.
std::string formatFinding(const std::string& file, const Finding& finding);

} // namespace tarvenor::langcheck

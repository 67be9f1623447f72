// The command-line splitter: words are never empty and never hold a blank, and joining them
// with single blanks gives the line with its runs of blanks folded.
#include "core/runs/command_line.h"

#include <cstdint>
#include <cstdlib>

using namespace tarvenor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const Command command = commandFromLine(line);
    std::string joined = command.program;
    for (const std::string& word : command.arguments) {
        if (word.empty() || word.find(' ') != std::string::npos)
            std::abort();
        joined += ' ' + word;
    }
    if (command.program.find(' ') != std::string::npos)
        std::abort();
    std::string folded;
    for (char c : line) {
        if (c != ' ' || (!folded.empty() && folded.back() != ' '))
            folded += c;
    }
    while (!folded.empty() && folded.back() == ' ')
        folded.pop_back();
    if (folded != joined)
        std::abort();
    return 0;
}

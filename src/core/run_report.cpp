/*
 * Turns the end of an emulator run into a plain-text message for the player. runFailed decides
 * from a waitpid status whether the run counts as failed, and describeFailedRun builds the message
 * from a FinishedRun: the game, how the program ended (howItEnded) and the lines explainingLines
 * picks from its output. explainingLines splits the output into lines and passes each through
 * cleaned, which drops control characters and terminal sequences. It keeps up to twelve lines that
 * match the emulators' known failure messages, skipping the adapter's own chatter, and falls back
 * to the last eight lines when none match.
 */
#include "core/run_report.h"

#include "core/adapter_messages.h"
#include "platform/text/utf8.h"

#include <array>
#include <csignal>
#include <cstring>
#include <sys/wait.h>

namespace tarvenor {
namespace {

/// What the emulators print when a game cannot run: MAME's missing files and unknown sets,
/// Debian's Wine without its 32-bit part, and the MAME adapter's own messages.
constexpr std::array<std::string_view, 5> kExplainingPatterns{
    "NOT FOUND",    "Required files are missing", "Unknown system", "wine32 is missing",
    kAdapterPrefix,
};
// The adapter also says what it runs and what it dropped; that explains nothing.
constexpr std::array<std::string_view, 2> kAdapterChatter{kAdapterNotePrefix,
                                                          kAdapterRunningPrefix};

// Matching lines past the twelfth are not shown; they are only counted in one closing line.
constexpr std::size_t kMostPatternLines = 12;
// Used only when no line matches a pattern.
constexpr std::size_t kLastLines = 8;
// A longer line is cut to this many by cutToCharacters and ends in "...".
constexpr int kLongestLine = 200;

/// A line as the player may see it: no escape sequences or other control characters.
std::string cleaned(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\x1b') {
            // A terminal sequence, "ESC [ ... letter": left out whole.
            if (i + 1 < line.size() && line[i + 1] == '[') {
                // Skips ESC and '['; the loop below stops on the final byte ('@' to '~'), and the
                // for loop's ++i steps past it. For "\x1b[31mNOT FOUND", i stops on 'm' and the
                // next kept character is 'N'. An unterminated sequence runs to the end of the
                // line, and an ESC without '[' is dropped on its own.
                i += 2;
                while (i < line.size() && !((line[i] >= '@' && line[i] <= '~')))
                    ++i;
            }
            continue;
        }
        if (c == '\t')
            out += ' ';
        else if (static_cast<unsigned char>(c) >= 0x20 && c != '\x7f')
            out += c;
    }
    // Also removes blanks left by tabs, so a line of only blanks becomes empty and explainingLines
    // drops it.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    const std::string cut = cutToCharacters(out, kLongestLine);
    // The cut is shorter only when the line was over the limit.
    return cut.size() < out.size() ? cut + "..." : cut;
}

bool explains(std::string_view line)
{
    // Checked first because these lines also begin with kAdapterPrefix, which is one of the
    // explaining patterns.
    for (std::string_view chatter : kAdapterChatter) {
        if (line.starts_with(chatter))
            return false;
    }
    for (std::string_view pattern : kExplainingPatterns) {
        if (line.find(pattern) != std::string_view::npos)
            return true;
    }
    return false;
}

std::string howItEnded(int status)
{
    // A negative status means the end is not known.
    if (status < 0)
        return "ended";
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        // Both may be null for a signal number glibc does not know; then the part in brackets is
        // left out. Signal 11 gives "was stopped by signal 11 (SIGSEGV: Segmentation fault)".
        const char* name = ::sigabbrev_np(sig);
        const char* description = ::sigdescr_np(sig);
        return "was stopped by signal " + std::to_string(sig)
               + (name ? " (SIG" + std::string(name)
                             + (description ? ": " + std::string(description) : "") + ")"
                       : "");
    }
    return "ended with exit status " + std::to_string(WEXITSTATUS(status));
}

} // namespace

bool runFailed(int status)
{
    // An unknown (negative) status is never a failure, and neither is exit status 0.
    return status >= 0 && (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0));
}

std::vector<std::string> explainingLines(std::string_view output)
{
    std::vector<std::string> lines;
    while (!output.empty()) {
        // "\r\n" splits as two breaks: "a\r\nb" gives "a", "" and "b", and the empty line is
        // dropped below.
        const std::size_t end = output.find_first_of("\r\n");
        const std::string line = cleaned(output.substr(0, end));
        // Without a line break, the rest of the output is the last line and is consumed whole.
        output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
        if (!line.empty())
            lines.push_back(line);
    }
    std::vector<std::string> explaining;
    std::size_t more = 0;
    for (const std::string& line : lines) {
        if (!explains(line))
            continue;
        if (explaining.size() < kMostPatternLines)
            explaining.push_back(line);
        else
            ++more;
    }
    // With 15 matching lines, 12 are shown and then "... and 3 more lines like these".
    if (more > 0)
        explaining.push_back("... and " + std::to_string(more) + " more lines like these");
    if (!explaining.empty())
        return explaining;
    const std::size_t from = lines.size() > kLastLines ? lines.size() - kLastLines : 0;
    return {lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()};
}

std::string describeFailedRun(const FinishedRun& run)
{
    // An empty title means the emulator was started with no game chosen.
    std::string text =
        run.title.empty()
            ? std::string("The emulator, started without a game, stopped with an "
                          "error.")
            : "The game \"" + run.title + "\" (" + run.romset + ") stopped with an error.";
    text += "\n\n" + run.program + (run.throughWine ? " (through Wine) " : " ")
            + howItEnded(run.status) + ".";
    const std::vector<std::string> lines = explainingLines(run.output);
    if (lines.empty()) {
        text += "\n\nIt wrote nothing that says why.";
    } else {
        text += "\n\nIt said:";
        for (const std::string& line : lines)
            text += "\n    " + line;
    }
    // With no log path, the sentence naming the log is left out.
    if (!run.logPath.empty())
        text += "\n\nAll it wrote is in " + run.logPath + ".";
    return text;
}

} // namespace tarvenor

#include "core/runs/run_report.h"

#include "core/runs/adapter_messages.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <sys/wait.h>

namespace tarvenor {
namespace {

/// What the emulators print when a game cannot run: MAME's missing files and unknown sets,
/// Debian's Wine without its 32-bit part, and the MAME adapter's own messages. MAME's lines
/// about single files, and its summary lines, which are always kept.
constexpr std::array<std::string_view, 1> kMissingFilePatterns{"NOT FOUND"};
constexpr std::array<std::string_view, 6> kRomFileDetails{
    "NOT FOUND", "WRONG CHECKSUMS", "WRONG LENGTH", "EXPECTED:", "FOUND:", "NEEDS REDUMP"};
constexpr std::array<std::string_view, 2> kMameSummaries{"Required files are missing",
                                                         "might not run correctly"};
/// MAME's word that it refused to start the machine.
constexpr std::string_view kMameRefused = "Required files are missing";
constexpr std::string_view kWine32Pattern = "wine32 is missing";
constexpr std::array<std::string_view, 2> kOtherPatterns{"Unknown system", kAdapterPrefix};
// The adapter also says what it runs and what it dropped; that explains nothing.
constexpr std::array<std::string_view, 2> kAdapterChatter{kAdapterNotePrefix,
                                                          kAdapterRunningPrefix};

constexpr std::size_t kMostPatternLines = 12;
constexpr std::size_t kLastLines = 8;
constexpr int kLongestLine = 200;

/// The length of the bidirectional control that text starts with (U+202A to U+202E, U+2066 to
/// U+2069), 0 for none: such a control could turn round what the message shows.
std::size_t bidiControlAt(std::string_view text)
{
    if (text.size() < 3 || text[0] != '\xe2')
        return 0;
    const auto second = static_cast<unsigned char>(text[1]);
    const auto third = static_cast<unsigned char>(text[2]);
    const bool embedding = second == 0x80 && third >= 0xaa && third <= 0xae;
    const bool isolate = second == 0x81 && third >= 0xa6 && third <= 0xa9;
    return embedding || isolate ? 3 : 0;
}

/// Where the escape sequence that starts at line[i] (an ESC) ends: CSI "ESC [ ... final",
/// OSC and the other strings "ESC ] ... BEL or ESC \\", or ESC, intermediates and a final.
std::size_t escapeEnd(std::string_view line, std::size_t i)
{
    if (i + 1 >= line.size())
        return line.size();
    const char kind = line[i + 1];
    if (kind == '[') {
        std::size_t j = i + 2;
        while (j < line.size() && !(line[j] >= '@' && line[j] <= '~'))
            ++j;
        return std::min(j + 1, line.size());
    }
    if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
        for (std::size_t j = i + 2; j < line.size(); ++j) {
            if (line[j] == '\x07')
                return j + 1;
            if (line[j] == '\x1b' && j + 1 < line.size() && line[j + 1] == '\\')
                return j + 2;
        }
        return line.size();
    }
    // ESC, intermediate bytes, one final byte: "ESC ( B", "ESC 7".
    std::size_t j = i + 1;
    while (j < line.size() && line[j] >= 0x20 && line[j] <= 0x2f)
        ++j;
    return std::min(j + 1, line.size());
}

/// A line as the player may see it: no escape sequences, control characters or bidirectional
/// controls.
std::string cleaned(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\x1b') {
            i = escapeEnd(line, i) - 1;
            continue;
        }
        if (const std::size_t bidi = bidiControlAt(line.substr(i))) {
            i += bidi - 1;
            continue;
        }
        if (c == '\t')
            out += ' ';
        else if (static_cast<unsigned char>(c) >= 0x20 && c != '\x7f')
            out += c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    const std::string cut = cutToCharacters(out, kLongestLine);
    return cut.size() < out.size() ? cut + "..." : cut;
}

bool matchesAny(std::string_view line, const auto& patterns)
{
    return std::any_of(patterns.begin(), patterns.end(), [line](std::string_view pattern) {
        return line.find(pattern) != std::string_view::npos;
    });
}

/// A line that says nothing in this case: Wine's 32-bit warning for a 64-bit program, and
/// MAME's lines about single files where the launcher names the set's faults itself. MAME's
/// summary of them stays.
bool noise(std::string_view line, const Explaining& how)
{
    return (!how.windows32 && line.find(kWine32Pattern) != std::string_view::npos)
           || (how.missingKnown && !matchesAny(line, kMameSummaries)
               && matchesAny(line, kRomFileDetails));
}

bool explains(std::string_view line)
{
    for (std::string_view chatter : kAdapterChatter) {
        if (line.starts_with(chatter))
            return false;
    }
    return matchesAny(line, kMissingFilePatterns) || matchesAny(line, kMameSummaries)
           || matchesAny(line, kOtherPatterns)
           || line.find(kWine32Pattern) != std::string_view::npos;
}

/// What a terminal shows of one line: each carriage return sends the cursor back to the line's
/// start, and what follows overwrites what stood there.
std::string asTerminalShows(std::string_view line)
{
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    std::string shown;
    while (true) {
        const std::size_t cr = line.find('\r');
        const std::string_view part = line.substr(0, cr);
        shown.replace(0, std::min(part.size(), shown.size()), part);
        if (cr == std::string_view::npos)
            break;
        line.remove_prefix(cr + 1);
    }
    return shown;
}

std::string duration(double seconds, const Wording& say)
{
    const auto whole = static_cast<std::size_t>(seconds);
    if (whole < 60)
        return say(say.countsAsOne(whole) ? Text::OneSecond : Text::Seconds,
                   {std::to_string(whole)});
    const std::size_t minutes = whole / 60;
    return say(say.countsAsOne(minutes) ? Text::OneMinute : Text::Minutes,
               {std::to_string(minutes)});
}

std::string howItEnded(const FinishedRun& run, const Wording& say)
{
    const std::string program =
        run.throughWine ? say(Text::ProgramThroughWine, {run.program}) : run.program;
    if (run.status < 0)
        return say(Text::StatusUnknown, {program});
    if (WIFSIGNALED(run.status))
        return say(Text::StatusSignal, {program, describeSignal(WTERMSIG(run.status), say)});
    return say(Text::StatusExit, {program, std::to_string(WEXITSTATUS(run.status))});
}

/// The lines of explainingLines, and how many more explaining lines were left out.
std::vector<std::string> quotedLines(std::string_view output, const Explaining& how,
                                     std::size_t& more)
{
    std::vector<std::string> lines;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        const std::string line = cleaned(asTerminalShows(output.substr(0, end)));
        output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
        if (!line.empty() && !noise(line, how))
            lines.push_back(line);
    }
    std::vector<std::string> explaining;
    more = 0;
    for (const std::string& line : lines) {
        if (!explains(line))
            continue;
        if (explaining.size() < kMostPatternLines)
            explaining.push_back(line);
        else
            ++more;
    }
    if (!explaining.empty())
        return explaining;
    const std::size_t from = lines.size() > kLastLines ? lines.size() - kLastLines : 0;
    return {lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()};
}

} // namespace

bool mameRefusedToStart(std::string_view output)
{
    return output.find(kMameRefused) != std::string_view::npos;
}

bool didNotStartAsMarked(const FinishedRun& run)
{
    // Long enough for Wine to start a Windows emulator and for it to refuse the set.
    constexpr double kLongestRefusal = 10;
    return !run.knownMissing.empty()
           && (mameRefusedToStart(run.output) || run.seconds < kLongestRefusal);
}

bool runFailed(int status)
{
    return status >= 0 && (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0));
}

std::vector<std::string> explainingLines(std::string_view output, const Explaining& how)
{
    std::size_t more = 0;
    std::vector<std::string> lines = quotedLines(output, how, more);
    if (more > 0)
        lines.push_back("... and " + std::to_string(more) + " more lines like these");
    return lines;
}

std::string describeFailedRun(const FinishedRun& run, const Wording& say)
{
    std::string text;
    if (run.title.empty())
        text = say(Text::RunNoGameEnded);
    else if (didNotStartAsMarked(run))
        text = say(Text::RunDidNotStart, {run.title, run.knownMissing});
    else if (mameRefusedToStart(run.output))
        text = say(Text::RunNotStarted, {run.title});
    else if (run.seconds < 0)
        text = say(Text::RunEndedWithError, {run.title});
    else if (run.seconds < 1)
        text = say(Text::RunEndedAtOnce, {run.title});
    else
        text = say(Text::RunEndedAfter, {run.title, duration(run.seconds, say)});
    text += "\n\n" + howItEnded(run, say);
    std::size_t more = 0;
    std::vector<std::string> lines =
        quotedLines(run.output, {run.windows32, didNotStartAsMarked(run)}, more);
    if (more > 0)
        lines.push_back(say.counted(Text::RunMoreLines, more, {std::to_string(more)}));
    if (!lines.empty()) {
        text += "\n\n" + say(Text::RunSaid);
        for (const std::string& line : lines)
            text += "\n    " + line;
    } else if (run.knownMissing.empty()) {
        text += "\n\n" + say(Text::RunSaidNothing);
    }
    if (!run.logPath.empty())
        text +=
            "\n\n" + say(run.outputDropped ? Text::RunLogCut : Text::RunLogWhere, {run.logPath});
    return text;
}

std::string describeFailedStart(const StartResult& start, std::string_view title,
                                const Wording& say)
{
    std::string text =
        title.empty() ? say(Text::RunNoGameNotStarted) : say(Text::RunNotStarted, {title});
    const std::string program = start.program.string();
    switch (start.problem) {
    case StartProblem::NotFound:
        text += "\n\n" + say(Text::StartNotFound, {program, start.searched, start.reason});
        break;
    case StartProblem::Refused:
        text += "\n\n" + say(Text::StartRefused, {program, start.reason});
        break;
    case StartProblem::NoWine:
        text += "\n\n" + say(Text::StartNoWine, {program}) + "\n    "
                + installCommand("apt install wine");
        break;
    case StartProblem::NoWine32:
        text += "\n\n" + say(Text::StartNoWine32, {program});
        for (const std::string& command : wine32InstallCommands())
            text += "\n    " + command;
        break;
    case StartProblem::TooMany:
        text += "\n\n" + say(Text::StartTooMany);
        break;
    case StartProblem::None:
        text += "\n\n" + start.failure;
        break;
    }
    return text;
}

} // namespace tarvenor

/*
 * Checks a language file from its bytes alone. lintLanguageFile first names the encoding, then
 * walks every key=value entry once. Repeats, keys before a section, keys in unread sections and
 * unknown keys go through FindingList, which lists at most fifty of each kind. Entries matching a
 * wanted caption, info or text key are stored by position. A second pass over the wanted list
 * checks each value: texts for the placeholders and names they keep from English and for their
 * settings syntax, captions for absence, length, dropped blanks, lone ampersands and mis-decoded
 * UTF-8.
 */
#include "langcheck/language_lint.h"

#include "core/texts/language_file.h"
#include "core/texts/player_texts.h"
#include "platform/saves/profile_file.h"
#include "platform/text/ascii.h"
#include "platform/text/ini_dialect.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

namespace tarvenor::langcheck {
namespace {

// Levenshtein distance kept in one row: row[j] holds the distance from the first i characters of a
// to the first j of b, and diagonal holds the previous row's row[j-1]. Example: "Exit" and "Exti"
// give 2, as a swap costs two substitutions.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // Deletion, insertion, or substitution that costs 0 when the two characters match.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

bool isUtf16(std::string_view bytes)
{
    // UTF-16LE is recognized only by its byte-order mark; a UTF-16 file without one is not
    // detected.
    return bytes.starts_with("\xFF\xFE");
}

/// Display text of a raw value, as the launcher shows it.
std::string displayText(std::string_view raw, bool utf16)
{
    return utf16 ? std::string(raw) : languageTextToUtf8(raw);
}

/// UTF-8 read as Windows-1252 shows as "Ã" or "Â" before a character of U+0080 to U+00BF, or
/// as "â€" (UTF-8 of Ã is C3 83, of Â C3 82, of â C3 A2; U+0080..U+00BF is C2 80..C2 BF).
bool looksMisdecoded(std::string_view text)
{
    // Needs four bytes from i, so a text shorter than four bytes is never flagged.
    for (std::size_t i = 0; i + 3 < text.size(); ++i) {
        if (text[i] != '\xC3')
            continue;
        const char second = text[i + 1];
        if ((second == '\x83' || second == '\x82') && text[i + 2] == '\xC2'
            && (static_cast<unsigned char>(text[i + 3]) & 0xC0) == 0x80)
            return true;
        // The three bytes E2 82 AC are the UTF-8 of "€", the character Windows-1252 shows for a
        // 0x80 byte.
        if (second == '\xA2' && text.substr(i + 2, 3) == "\xE2\x82\xAC")
            return true;
    }
    return false;
}

/// A name as a finding shows it: a name of thousands of characters is no use in a report.
std::string shortened(std::string_view name)
{
    constexpr int kShownCharacters = 60;
    // The ellipsis is added only when the kept part is shorter in bytes than the name, that is,
    // when something was cut.
    const std::string kept = cutToCharacters(name, kShownCharacters);
    return kept.size() < name.size() ? kept + "..." : kept;
}

std::string where(std::string_view section, std::string_view key)
{
    return "[" + shortened(section) + "] " + shortened(key);
}

/// A section and key, letter case ignored, as views into the file's text.
using SectionKey = std::pair<std::string_view, std::string_view>;

struct SectionKeyHash {
    std::size_t operator()(const SectionKey& k) const
    {
        // FNV-1a over the lower-cased section, a NUL separator and the lower-cased key, so the
        // hash agrees with SectionKeyEqual's case-blind comparison. The separator keeps "ab"+"c"
        // apart from "a"+"bc".
        std::size_t h = 1469598103934665603ull;
        for (std::string_view part : {k.first, std::string_view("\0", 1), k.second}) {
            for (char c : part)
                h = (h ^ static_cast<unsigned char>(asciiLower(c))) * 1099511628211ull;
        }
        return h;
    }
};

struct SectionKeyEqual {
    bool operator()(const SectionKey& a, const SectionKey& b) const
    {
        return equalIgnoringAsciiCase(a.first, b.first)
               && equalIgnoringAsciiCase(a.second, b.second);
    }
};

// A key in any other section is reported as lying in a section the launcher does not read.
constexpr std::array<std::string_view, 5> kReadSections{"Main", "Misc", "Lang_Dialog", "Info",
                                                        kTextsSection};

/// What a text must keep of its English words: the placeholders (%1...) and the file and folder
/// names, which the launcher and the player need as they are.
std::vector<std::string> fixedParts(std::string_view text)
{
    std::vector<std::string> parts;
    // Example: "Copy %1 to roms/" gives "%1" and "roms/"; "%10" yields only "%1". The sort and
    // unique below leave one copy of each part.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9')
            parts.emplace_back(text.substr(i, 2));
    }
    for (std::string_view name : {"roms/", ".zip", "\"wine\"", "Tarvenor", "CRC"}) {
        if (text.find(name) != std::string_view::npos)
            parts.emplace_back(name);
    }
    std::sort(parts.begin(), parts.end());
    parts.erase(std::unique(parts.begin(), parts.end()), parts.end());
    return parts;
}

/// What is wrong with a value that says how the language counts or writes dates, if anything.
std::optional<std::string> languageSettingProblem(Text id, std::string_view value)
{
    if (id == Text::CountsAsOne) {
        bool digits = false;
        // The appended comma closes the last number so it is checked like the others. A comma is
        // accepted only after a digit, and spaces anywhere. Example: "1" and "0,1" pass; "1,,2",
        // ",1" and "1;2" fail.
        for (const char c : std::string(value) + ",") {
            if (c >= '0' && c <= '9') {
                digits = true;
            } else if (c == ',' && digits) {
                digits = false;
            } else if (c != ' ') {
                return "is the counts that take the form for one, numbers joined by commas, such "
                       "as 1 or 0,1";
            }
        }
        return std::nullopt;
    }
    if (id == Text::DateFormat) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] != '%')
                continue;
            // A '%' at the very end, or before anything outside YmndeB%, is reported. "%%" and the
            // known codes are skipped as pairs by the ++i below.
            if (i + 1 >= value.size()
                || std::string_view("YmndeB%").find(value[i + 1]) == std::string_view::npos)
                return "a date's pattern knows %Y, %m, %n, %d, %e, %B and %%; the rest is "
                       "shown as it stands";
            ++i;
        }
        return std::nullopt;
    }
    // Twelve names joined by commas need exactly eleven commas.
    if (id == Text::MonthNames && std::count(value.begin(), value.end(), ',') != 11)
        return "holds the twelve month names, joined by commas";
    return std::nullopt;
}

/// The forms for one that are given their count as %1: English writes "1", but a language that
/// counts more than 1 as one (French counts 0) shows the count itself.
bool showsItsCount(Text id)
{
    return id == Text::OneFile || id == Text::OneSecond || id == Text::OneMinute;
}

/// Kinds of finding that a file can repeat on every line.
enum class FindingKind { Repeated, BeforeSection, SectionNotRead, KeyNotRead, Count };

/// Keeps the first few findings of each repeatable kind and counts the rest, so that a file of
/// millions of stray lines gives a report a translator can read, in memory that stays small.
class FindingList {
public:
    // Holds a reference, so the vector passed must outlive the list.
    explicit FindingList(std::vector<Finding>& findings) : m_findings(findings) {}

    void add(FindingKind kind, Finding finding)
    {
        std::size_t& count = m_counts[static_cast<std::size_t>(kind)];
        // The count rises for every finding, listed or not, so addFoldedCounts knows how many were
        // left out. Example: 53 repeated keys list 50, and later one line says "3 more repeated
        // keys are not listed".
        if (++count <= kListedPerKind)
            m_findings.push_back(std::move(finding));
    }

    void addFoldedCounts()
    {
        // In the same order as FindingKind, since the kind's value indexes this table.
        static constexpr const char* kWhat[] = {"repeated keys", "keys before any section",
                                                "keys in sections the launcher does not read",
                                                "keys no control reads"};
        // Meant for once after every add; the counts are never reset.
        for (std::size_t kind = 0; kind < m_counts.size(); ++kind) {
            if (m_counts[kind] > kListedPerKind)
                m_findings.push_back({Severity::Warning, 0, "file",
                                      std::to_string(m_counts[kind] - kListedPerKind) + " more "
                                          + kWhat[kind] + " are not listed"});
        }
    }

private:
    static constexpr std::size_t kListedPerKind = 50;
    std::vector<Finding>& m_findings;
    std::array<std::size_t, static_cast<std::size_t>(FindingKind::Count)> m_counts{};
};

bool isButton(std::string_view control)
{
    // Control names starting with "Command" or "Check" are treated as buttons, whose captions take
    // '&' as an access-key mark.
    return control.starts_with("Command") || control.starts_with("Check");
}

} // namespace

std::string formatFinding(const std::string& file, const Finding& finding)
{
    // Indexed by Severity's value, so its order must follow the enum.
    static constexpr const char* kSeverity[] = {"note", "warning", "error"};
    std::string line = file;
    if (finding.line > 0)
        line += ":" + std::to_string(finding.line);
    return line + ": " + kSeverity[static_cast<int>(finding.severity)] + ": " + finding.where + ": "
           + finding.message;
}

std::string_view describeEncoding(std::string_view bytes)
{
    if (isUtf16(bytes))
        return "UTF-16LE";
    // A UTF-8 byte-order mark followed by invalid UTF-8 is reported as Windows-1252, like any
    // other invalid file.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return isValidUtf8(bytes.substr(3)) ? "UTF-8 with a byte-order mark" : "Windows-1252";
    return isValidUtf8(bytes) ? "UTF-8" : "Windows-1252";
}

std::string_view nearestCaptionKey(std::string_view key)
{
    std::string_view best;
    // Only keys within two edits qualify. Each closer match lowers the bound, and on a tie the
    // earlier table entry stays.
    std::size_t bestDistance = 3; // further than two edits is no likely typo
    // Keys of 64 bytes or more are left unlowered; the length gap below is what keeps them from
    // being compared.
    const std::string lowered = key.size() < 64 ? asciiLower(key) : std::string();
    for (const CaptionEntry& entry : kCaptionTable) {
        // The distance is at least the difference in length: a long key needs no table.
        const std::size_t gap = key.size() > entry.key.size() ? key.size() - entry.key.size()
                                                              : entry.key.size() - key.size();
        // The length gap is a lower bound on the distance, so entries that cannot beat the best so
        // far skip the quadratic editDistance. Example: "Exit" against a 9-letter key has gap 5
        // and is skipped.
        if (gap >= bestDistance)
            continue;
        const std::size_t distance = editDistance(lowered, asciiLower(entry.key));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = entry.key;
        }
    }
    return best;
}

std::vector<Finding> lintLanguageFile(std::string_view bytes)
{
    std::vector<Finding> findings;
    const std::string_view encoding = describeEncoding(bytes);
    // Pushed before anything else, so the report always opens with the encoding note.
    findings.push_back(
        {Severity::Note, 0, "encoding",
         "read as " + std::string(encoding)
             + (encoding == "Windows-1252" ? " (the file is not valid UTF-8)" : "")});
    const bool utf16 = isUtf16(bytes);
    // Every later lookup and walk reads this decoded text, not the raw bytes.
    const std::string text = ini::decodeFileBytes(bytes).text;

    // The values the launcher reads: the captions, and the file's name and author.
    struct Wanted {
        std::string_view section, key, control;
        bool required;
        const TextEntry* text = nullptr; ///< one of the launcher's own texts
        bool optional = false;           ///< a form for one: without it, the form for more
    };
    std::vector<Wanted> wanted;
    for (const CaptionEntry& caption : kCaptionTable)
        wanted.push_back({caption.section, caption.key, caption.control, true});
    wanted.push_back({"Info", "Name", "", false});
    wanted.push_back({"Info", "Author", "", false});
    for (const TextEntry& text : kTextTable)
        wanted.push_back({kTextsSection, text.key, "", false, &text});
    // The forms for one of the counted texts, checked against their English form for one.
    static const std::vector<TextEntry> kOneForms = [] {
        std::vector<TextEntry> forms;
        for (const CountedEntry& counted : kCountedTable)
            forms.push_back({counted.id, counted.oneKey, counted.englishOne});
        return forms;
    }();
    for (const TextEntry& form : kOneForms)
        wanted.push_back({kTextsSection, form.key, "", false, &form, true});
    // Filled by position during the walk; an entry stays empty when the file lacks that wanted
    // key.
    std::vector<std::optional<ini::Entry>> wantedEntries(wanted.size());

    // Keys: each line against the caption table. The first line of each section and key is the
    // one the launcher reads; a file of millions of lines keeps one small record of each.
    std::unordered_map<SectionKey, int, SectionKeyHash, SectionKeyEqual> firstLine;
    FindingList report(findings);
    bool anyEntry = false;
    ini::forEachEntry(text, [&](const ini::Entry& entry) {
        anyEntry = true;
        const std::string place = where(entry.section, entry.key);
        // try_emplace keeps the first line of each section and key, case ignored. A later
        // duplicate is only reported, naming the line that counts, and gets no other check.
        if (const auto [it, fresh] = firstLine.try_emplace({entry.section, entry.key}, entry.line);
            !fresh) {
            report.add(FindingKind::Repeated,
                       {Severity::Warning, entry.line, place,
                        "appears again; only line " + std::to_string(it->second) + " is read"});
            return;
        }
        // Linear search of the wanted list for each entry; a match is stored by index and needs no
        // further check here.
        const auto known = std::find_if(wanted.begin(), wanted.end(), [&](const Wanted& w) {
            return equalIgnoringAsciiCase(w.section, entry.section)
                   && equalIgnoringAsciiCase(w.key, entry.key);
        });
        if (known != wanted.end()) {
            wantedEntries[static_cast<std::size_t>(known - wanted.begin())] = entry;
            return;
        }
        // An empty section means the key came before any [section] header.
        if (entry.section.empty()) {
            report.add(FindingKind::BeforeSection, {Severity::Warning, entry.line, place,
                                                    "stands before any [section], where nothing "
                                                    "is read"});
            return;
        }
        const bool readSection =
            std::any_of(kReadSections.begin(), kReadSections.end(), [&](std::string_view name) {
                return equalIgnoringAsciiCase(name, entry.section);
            });
        if (!readSection) {
            report.add(FindingKind::SectionNotRead,
                       {Severity::Warning, entry.line, place,
                        "section [" + std::string(shortened(entry.section))
                            + "] is not read by the launcher"});
            return;
        }
        std::string message = "no control reads this key";
        const auto elsewhere =
            std::find_if(kCaptionTable.begin(), kCaptionTable.end(),
                         [&](auto& c) { return equalIgnoringAsciiCase(c.key, entry.key); });
        // A known caption key in a read but wrong section is pointed to its own section; otherwise
        // a spelling within two edits is suggested.
        if (elsewhere != kCaptionTable.end()) {
            message += "; it belongs in [" + std::string(elsewhere->section) + "]";
        } else if (const std::string_view near = nearestCaptionKey(entry.key); !near.empty()) {
            message += "; did you mean " + std::string(near) + "?";
        }
        report.add(FindingKind::KeyNotRead, {Severity::Warning, entry.line, place, message});
    });
    report.addFoldedCounts();
    // With no entries at all the check ends here, before every wanted key would be reported
    // missing one by one.
    if (!anyEntry) {
        findings.push_back({Severity::Error, 0, "file",
                            text.empty() ? "the file is empty: every caption would be blank"
                                         : "no key=value lines: this is not a language file, and "
                                           "every caption would be blank"});
        return findings;
    }

    std::string missingTexts;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const Wanted& w = wanted[i];
        const std::string place = where(w.section, w.key);
        // The value comes from ini::lookupValue; the stored entry is used only for the line number
        // and the raw, unquoted form. line is 0 when the walk stored no entry.
        const std::optional<std::string> raw = ini::lookupValue(text, w.section, w.key);
        const ini::Entry* entry = wantedEntries[i] ? &*wantedEntries[i] : nullptr;
        const int line = entry ? entry->line : 0;
        // For launcher texts, a missing or empty one is gathered into a single note, and forms for
        // one are left out of that note. Present ones go through the settings, placeholder and
        // encoding checks.
        if (w.text != nullptr) {
            if (!raw || raw->empty()) {
                if (!w.optional)
                    missingTexts += (missingTexts.empty() ? "" : ", ") + std::string(w.key);
                continue;
            }
            if (const std::optional<std::string> wrong =
                    languageSettingProblem(w.text->id, displayText(*raw, utf16)))
                findings.push_back({Severity::Warning, line, place, *wrong});
            // Every placeholder and fixed name of the English text must reappear. Example: English
            // "Found %1 games in roms/" against a translation lacking "roms/" gives one warning
            // for "roms/".
            const std::vector<std::string> english = fixedParts(w.text->english);
            const std::vector<std::string> own = fixedParts(displayText(*raw, utf16));
            for (const std::string& part : english) {
                if (std::find(own.begin(), own.end(), part) == own.end())
                    findings.push_back({Severity::Warning, line, place,
                                        "\"" + part + "\" of the English text is missing: \""
                                            + std::string(w.text->english) + "\""});
            }
            // Placeholders absent from the English are reported, except %1 in the forms for one
            // that showsItsCount names.
            for (const std::string& part : own) {
                if (part.starts_with('%')
                    && std::find(english.begin(), english.end(), part) == english.end()
                    && !(part == "%1" && showsItsCount(w.text->id)))
                    findings.push_back({Severity::Warning, line, place,
                                        "\"" + part + "\" stands for nothing in this text"});
            }
            if (looksMisdecoded(displayText(*raw, utf16)))
                findings.push_back({Severity::Warning, line, place,
                                    "looks like UTF-8 text read as Windows-1252; save the file "
                                    "as UTF-8"});
            continue;
        }
        // From here on, only captions and Info keys: a missing caption is an error, a missing Info
        // key a warning.
        if (!raw) {
            findings.push_back({w.required ? Severity::Error : Severity::Warning, 0, place,
                                w.required ? "missing: the caption would be blank"
                                           : "missing: the language chooser shows nothing for it"});
            continue;
        }
        const std::string shown = displayText(*raw, utf16);
        if (raw->empty() && w.required)
            findings.push_back({Severity::Warning, line, place, "empty: the caption is blank"});
        // Cut to kProfileValueLimit characters; when the kept part is shorter in bytes, the
        // dropped tail is shown in display form.
        const std::string kept = cutToCharacters(*raw, kProfileValueLimit);
        if (kept.size() < raw->size())
            findings.push_back({Severity::Warning, line, place,
                                "longer than 79 characters; the launcher drops \""
                                    + displayText(raw->substr(kept.size()), utf16) + "\""});
        // The blank checks need the value as written on the line, so they run only when the walk
        // stored the entry.
        if (entry != nullptr) {
            const std::string_view rawValue = entry->rawValue;
            const bool quoted = entry->quoted;
            const bool trailing =
                !rawValue.empty() && (rawValue.back() == ' ' || rawValue.back() == '\t');
            if (trailing && !quoted)
                findings.push_back({Severity::Warning, line, place,
                                    "the blank at the end is dropped; put the value in double "
                                    "quotes to keep it"});
            if (!quoted && (rawValue.starts_with("  ") || rawValue.starts_with("\t")))
                findings.push_back({Severity::Warning, line, place,
                                    "the blanks at the start are dropped; put the value in "
                                    "double quotes to keep them"});
        }
        // Example: "Save && Exit" passes, since "&&" is skipped as a pair. "Save & Exit" gives one
        // warning, and only the first lone ampersand is reported.
        if (isButton(w.control)) {
            for (std::size_t i = 0; i < shown.size(); ++i) {
                if (shown[i] != '&')
                    continue;
                if (i + 1 < shown.size() && shown[i + 1] == '&') {
                    ++i;
                    continue;
                }
                findings.push_back({Severity::Warning, line, place,
                                    "\"&\" marks the next letter as an access key on "
                                        + std::string(w.control)
                                        + " and is not shown; write \"&&\" for an ampersand"});
                break;
            }
        }
        if (looksMisdecoded(shown))
            findings.push_back({Severity::Warning, line, place,
                                "\"" + shown
                                    + "\" looks like UTF-8 text read as Windows-1252; "
                                      "save the file as UTF-8"});
    }
    // A single note lists all missing texts, joined by commas in wanted order.
    if (!missingTexts.empty())
        findings.push_back(
            {Severity::Note, 0, "[" + std::string(kTextsSection) + "]",
             "the launcher shows its English words for what is missing: " + missingTexts});
    return findings;
}

} // namespace tarvenor::langcheck

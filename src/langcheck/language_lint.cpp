#include "language_lint.h"

#include "ini_dialect.h"
#include "language_file.h"
#include "profile_file.h"
#include "utf8.h"

#include <algorithm>
#include <map>
#include <set>

namespace tarvenor::langcheck {
namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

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
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

bool isUtf16(std::string_view bytes)
{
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
    for (std::size_t i = 0; i + 3 < text.size(); ++i) {
        if (text[i] != '\xC3')
            continue;
        const char second = text[i + 1];
        if ((second == '\x83' || second == '\x82') && text[i + 2] == '\xC2'
            && (static_cast<unsigned char>(text[i + 3]) & 0xC0) == 0x80)
            return true;
        if (second == '\xA2' && text.substr(i + 2, 3) == "\xE2\x82\xAC")
            return true;
    }
    return false;
}

std::string where(std::string_view section, std::string_view key)
{
    return "[" + std::string(section) + "] " + std::string(key);
}

bool isButton(std::string_view control)
{
    return control.starts_with("Command") || control.starts_with("Check");
}

} // namespace

std::string formatFinding(const std::string& file, const Finding& finding)
{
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
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return isValidUtf8(bytes.substr(3)) ? "UTF-8 with a byte-order mark" : "Windows-1252";
    return isValidUtf8(bytes) ? "UTF-8" : "Windows-1252";
}

std::string_view nearestCaptionKey(std::string_view key)
{
    std::string_view best;
    std::size_t bestDistance = 3; // further than two edits is no likely typo
    for (const CaptionEntry& entry : kCaptionTable) {
        const std::size_t distance = editDistance(lower(key), lower(entry.key));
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
    findings.push_back(
        {Severity::Note, 0, "encoding",
         "read as " + std::string(encoding)
             + (encoding == "Windows-1252" ? " (the file is not valid UTF-8)" : "")});
    const bool utf16 = isUtf16(bytes);
    const std::string text = ini::decodeFileBytes(bytes).text;
    const std::vector<ini::Entry> entries = ini::listEntries(text);
    if (entries.empty()) {
        findings.push_back({Severity::Error, 0, "file",
                            text.empty() ? "the file is empty: every caption would be blank"
                                         : "no key=value lines: this is not a language file, and "
                                           "every caption would be blank"});
        return findings;
    }

    // Keys: each line against the caption table.
    // The first line of each section and key: the one the launcher reads.
    std::map<std::pair<std::string, std::string>, const ini::Entry*> first;
    for (const ini::Entry& entry : entries) {
        const std::string section = lower(entry.section);
        const std::string key = lower(entry.key);
        const auto known = std::find_if(kCaptionTable.begin(), kCaptionTable.end(), [&](auto& c) {
            return lower(c.section) == section && lower(c.key) == key;
        });
        const bool info = section == "info" && (key == "name" || key == "author");
        const std::string place = where(entry.section, entry.key);
        if (const auto [it, fresh] = first.emplace(std::pair{section, key}, &entry); !fresh) {
            findings.push_back(
                {Severity::Warning, entry.line, place,
                 "appears again; only line " + std::to_string(it->second->line) + " is read"});
            continue;
        }
        if (known != kCaptionTable.end() || info)
            continue;
        std::string message;
        if (entry.section.empty()) {
            message = "stands before any [section], where nothing is read";
        } else if (section != "main" && section != "misc" && section != "lang_dialog"
                   && section != "info") {
            message = "section [" + entry.section + "] is not read by the launcher";
        } else {
            message = "no control reads this key";
            const auto elsewhere = std::find_if(kCaptionTable.begin(), kCaptionTable.end(),
                                                [&](auto& c) { return lower(c.key) == key; });
            if (elsewhere != kCaptionTable.end()) {
                message += "; it belongs in [" + std::string(elsewhere->section) + "]";
            } else if (const std::string_view near = nearestCaptionKey(entry.key); !near.empty()) {
                message += "; did you mean " + std::string(near) + "?";
            }
        }
        findings.push_back({Severity::Warning, entry.line, place, message});
    }

    auto firstEntry = [&](std::string_view section, std::string_view key) -> const ini::Entry* {
        const auto it = first.find({lower(section), lower(key)});
        return it == first.end() ? nullptr : it->second;
    };

    // Values: the captions, and the file's name and author.
    struct Wanted {
        std::string_view section, key, control;
        bool required;
    };
    std::vector<Wanted> wanted;
    for (const CaptionEntry& caption : kCaptionTable)
        wanted.push_back({caption.section, caption.key, caption.control, true});
    wanted.push_back({"Info", "Name", "", false});
    wanted.push_back({"Info", "Author", "", false});
    for (const Wanted& w : wanted) {
        const std::string place = where(w.section, w.key);
        const std::optional<std::string> raw = ini::lookupValue(text, w.section, w.key);
        const ini::Entry* entry = firstEntry(w.section, w.key);
        const int line = entry ? entry->line : 0;
        if (!raw) {
            findings.push_back({w.required ? Severity::Error : Severity::Warning, 0, place,
                                w.required ? "missing: the caption would be blank"
                                           : "missing: the language chooser shows nothing for it"});
            continue;
        }
        const std::string shown = displayText(*raw, utf16);
        if (raw->empty() && w.required)
            findings.push_back({Severity::Warning, line, place, "empty: the caption is blank"});
        const std::string kept = cutToCharacters(*raw, kProfileValueLimit);
        if (kept.size() < raw->size())
            findings.push_back({Severity::Warning, line, place,
                                "longer than 79 characters; the launcher drops \""
                                    + displayText(raw->substr(kept.size()), utf16) + "\""});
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
    return findings;
}

} // namespace tarvenor::langcheck

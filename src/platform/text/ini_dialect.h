#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenor::ini {

/// How the bytes of a profile file are laid out; kept so that a rewrite keeps the file's form.
enum class FileEncoding { Plain, Utf8Bom, Utf16Le };

/// A profile file as text: UTF-16LE content is carried as (generalised) UTF-8 so that every code
/// unit, paired or not, survives a round trip.
struct DecodedText {
    FileEncoding encoding = FileEncoding::Plain;
    std::string text;
    std::string oddTrailingByte; ///< a UTF-16LE file of odd length keeps its last byte here
};

/// Splits a file's bytes into its encoding and its text.
DecodedText decodeFileBytes(std::string_view bytes);

/// The exact bytes of a decoded file, byte-order mark included.
std::string encodeFileBytes(const DecodedText& decoded);

/// The value of key in the first section named section, or nothing when either is missing.
std::optional<std::string> lookupValue(std::string_view text, std::string_view section,
                                       std::string_view key);

/// The value of section/key in a whole file's bytes, in any of its encodings, as the bytes it
/// was written with. Plain files are scanned in place, without a copy.
std::optional<std::string> readValue(std::string_view fileBytes, std::string_view section,
                                     std::string_view key);

/// A whole file's bytes after setting section/key to value, in the file's own encoding. The
/// value must be storable (see unstorableReason).
std::string writeValue(std::string_view fileBytes, std::string_view section, std::string_view key,
                       std::string_view value);

/// One key line of a profile text, as a reader sees it; its parts are views into the text.
struct Entry {
    std::string_view section;  ///< the section it stands in, "" before the first
    std::string_view key;      ///< trimmed
    std::string_view value;    ///< trimmed, with a matching pair of quotes removed
    std::string_view rawValue; ///< everything after the first "=", untrimmed
    bool quoted = false;       ///< the value stood in a matching pair of quotes
    int line = 0;              ///< 1-based
};

/// Calls visit with every key line of a text, in order, duplicates included, parsed exactly as
/// reads parse them. Nothing is copied, so a file of any size costs no more than its text.
/// onSection, when given, hears each section header's name, as the entries under it carry it,
/// also when no key follows it.
void forEachEntry(std::string_view text, const std::function<void(const Entry&)>& visit,
                  const std::function<void(std::string_view section)>& onSection = {});

/// Every key line of a text, as forEachEntry visits them.
std::vector<Entry> listEntries(std::string_view text);

/// Why a value cannot be stored in a profile file, or nothing when it can.
std::optional<std::string> unstorableReason(std::string_view value);

/// The text after setting section/key to value; every other byte stays as it was.
/// The value must be storable (see unstorableReason).
std::string applyWrite(std::string_view text, std::string_view section, std::string_view key,
                       std::string_view value);

} // namespace tarvenor::ini

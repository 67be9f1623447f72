/*
 * Tests the INI dialect through its free functions: lookupValue reads one key from a text,
 * applyWrite returns the text with one key set, unstorableReason refuses values a line cannot
 * hold, and decodeFileBytes with encodeFileBytes turn file bytes into text and back. Each table
 * runs its cases under SCOPED_TRACE, so a failure names its case. The round-trip test chains
 * thousands of writes on one text, so each write must leave all earlier content readable.
 */
#include "platform/text/ini_dialect.h"

#include <gtest/gtest.h>

#include <random>

using namespace tarvenor::ini;

// A value of nullopt means the key must not be found at all, which differs from the empty string
// expected in the case "empty value".
TEST(IniDialect, ReadsAsTheProfileFunctionsDo)
{
    struct Case {
        const char* name;
        std::string text;
        std::string section, key;
        std::optional<std::string> value;
    };
    // The NUL cases build their strings with an explicit length (10 and 3), because a string made
    // from a char pointer stops at the first NUL.
    const std::vector<Case> cases{
        {"plain", "[General]\nddraw=1\n", "General", "ddraw", "1"},
        {"CRLF", "[General]\r\nddraw=1\r\n", "General", "ddraw", "1"},
        {"lone CR", "[General]\rddraw=1\rsound=0", "General", "sound", "0"},
        {"no final newline", "[General]\nddraw=1", "General", "ddraw", "1"},
        {"names ignore ASCII case", "[gEnErAl]\nDDRAW=1\n", "General", "ddraw", "1"},
        {"section name trimmed, text after ] ignored", "  [ General ] junk\nddraw=1\n", "General",
         "ddraw", "1"},
        {"section without ]", "[General\nddraw=1\n", "General", "ddraw", "1"},
        {"empty section name", "[]\nk=v\n", "", "k", "v"},
        {"lines before the first section are never found", "ddraw=1\n[General]\n", "General",
         "ddraw", std::nullopt},
        {"comment line is no key", "[General]\n ;ddraw=1\n", "General", "ddraw", std::nullopt},
        {"semicolon inside a value stays", "[General]\nddraw=1 ;x\n", "General", "ddraw", "1 ;x"},
        {"hash means nothing", "[General]\n#ddraw=1\n", "General", "#ddraw", "1"},
        {"splits at the first equals", "[A]\nk=a=b\n", "A", "k", "a=b"},
        {"name and value trimmed of blanks", "[A]\n \tk\v = \t v w \v\n", "A", "k", "v w"},
        {"line without equals is no key", "[A]\nk\n", "A", "k", std::nullopt},
        {"double quotes removed", "[A]\nk=\" v \"\n", "A", "k", " v "},
        {"single quotes removed", "[A]\nk='v'\n", "A", "k", "v"},
        {"mixed quotes kept", "[A]\nk=\"v'\n", "A", "k", "\"v'"},
        {"lone quote kept", "[A]\nk=\"\n", "A", "k", "\""},
        {"empty value", "[A]\nk=\n", "A", "k", ""},
        {"first of two sections wins", "[A]\nx=1\n[B]\n[a]\nk=2\n", "A", "k", std::nullopt},
        {"first of two keys wins", "[A]\nk=1\nK=2\n", "A", "k", "1"},
        {"section ends at the next", "[A]\n[B]\nk=1\n", "A", "k", std::nullopt},
        {"NUL bytes are ordinary", std::string("[A]\nk=a\0b\n", 10), "A", "k",
         std::string("a\0b", 3)},
        {"missing section", "[A]\nk=1\n", "B", "k", std::nullopt},
        {"empty text", "", "A", "k", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The section and key are passed in their own case, so the case-insensitive matching is
        // checked from the caller's side as well as the file's.
        EXPECT_EQ(lookupValue(c.text, c.section, c.key), c.value);
    }
}

// In the expected results, a new file gets CRLF endings while an existing file keeps its own
// ending. A replaced line loses its old spacing and trailing comment but keeps the key as spelled.
// A value with blanks at its ends, or one that looks quoted, is wrapped in double quotes.
TEST(IniDialect, WritesTouchOnlyTheirLine)
{
    struct Case {
        const char* name;
        std::string before;
        std::string section, key, value;
        std::string after;
    };
    // A new key goes after the section's last key, so blank lines and comments that lead into the
    // next section stay with it.
    const std::vector<Case> cases{
        {"new file", "", "General", "ddraw", "1", "[General]\r\nddraw=1\r\n"},
        {"replace keeps the name as spelled and the rest",
         "; settings\r\n[General]\r\n  DDraw = 0 ; old\r\nsound=1\r\n", "general", "ddraw", "1",
         "; settings\r\n[General]\r\nDDraw=1\r\nsound=1\r\n"},
        {"new key after the last key, before trailing blanks and comments",
         "[A]\nx=1\n\n; about B\n[B]\ny=2\n", "A", "k", "v",
         "[A]\nx=1\nk=v\n\n; about B\n[B]\ny=2\n"},
        {"new key in a section without keys", "[A]\n; note\n[B]\n", "A", "k", "v",
         "[A]\nk=v\n; note\n[B]\n"},
        {"new key at end of an unterminated file", "[A]\nx=1", "A", "k", "v", "[A]\nx=1\nk=v\n"},
        {"new section after an unterminated last line", "[A]\nx=1", "B", "k", "v",
         "[A]\nx=1\n[B]\nk=v\n"},
        {"a CR that ends the file is one line ending", "[A]\r", "A", "k", "v", "[A]\rk=v\r"},
        {"file line ending is kept", "[A]\rx=1\r", "B", "k", "v", "[A]\rx=1\r[B]\rk=v\r"},
        {"unknown lines and NUL bytes stay", std::string("junk\0line\n[A]\nk=1\n", 19), "A", "k",
         "2", std::string("junk\0line\n[A]\nk=2\n", 19)},
        {"blanks around the value are quoted", "", "A", "k", " v ", "[A]\r\nk=\" v \"\r\n"},
        {"a quoted-looking value is quoted", "", "A", "k", "'v'", "[A]\r\nk=\"'v'\"\r\n"},
        {"a replaced last line gets the file's line ending", "[Video]\r\nhws=1", "Video", "hws",
         "0", "[Video]\r\nhws=0\r\n"},
        {"only the first of two sections is written", "[A]\nk=1\n[A]\nk=2\n", "A", "k", "3",
         "[A]\nk=3\n[A]\nk=2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(applyWrite(c.before, c.section, c.key, c.value), c.after);
    }
}

// Property test: any value unstorableReason accepts must come back from lookupValue exactly as
// written.
TEST(IniDialect, EveryStorableValueReadsBackUnchanged)
{
    // The alphabet mixes the dialect's special characters (blanks, equals, semicolon, brackets,
    // both quotes, hash) with letters, digits and non-ASCII bytes, so random values run into
    // trimming, quoting and splitting.
    const std::string alphabet = " \t\v=;[]\"'#abcXYZ019\xC3\xA9\xE2\x82\xAC\x80\xFF";
    // A fixed seed makes every run draw the same values, so a failure repeats.
    std::mt19937 rng(20261213);
    // Lengths start at 0, so empty values are written too.
    std::uniform_int_distribution<std::size_t> length(0, 12);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    // The [Other] section comes before the one being written; checking it after each write shows a
    // write never disturbs another section.
    std::string text = "; kept\n[Other]\nk=1\n";
    for (int i = 0; i < 3000; ++i) {
        std::string value;
        for (std::size_t n = length(rng); n > 0; --n)
            value += alphabet[pick(rng)];
        // The alphabet holds no CR, LF or NUL, the characters refused below, so every drawn value
        // must be accepted.
        ASSERT_FALSE(unstorableReason(value)) << value;
        // text is reassigned, so each write works on the output of the previous one: the first
        // write adds [Sect] and the later ones replace its key line.
        text = applyWrite(text, "Sect", "key", value);
        ASSERT_EQ(lookupValue(text, "Sect", "key"), value) << "value [" << value << "]";
        ASSERT_EQ(lookupValue(text, "Other", "k"), "1");
    }
}

// Either kind of line break, or a NUL byte, would end or corrupt the line, so each is refused.
TEST(IniDialect, RefusesValuesThatCannotBeStored)
{
    for (const std::string& value :
         {std::string("a\nb"), std::string("a\rb"), std::string("a\0b", 3)})
        EXPECT_TRUE(unstorableReason(value).has_value());
    // An equals sign and a semicolon are fine inside a value, because the reader splits at the
    // first equals and keeps a semicolon inside a value.
    EXPECT_FALSE(unstorableReason("a=b;c").has_value());
}

// The encoding is detected from a leading byte-order mark, and the text always comes back as
// UTF-8.
TEST(IniDialect, EncodingsDecodeAndRoundTrip)
{
    struct Case {
        const char* name;
        std::string bytes;
        FileEncoding encoding;
        std::string text;
    };
    const std::vector<Case> cases{
        {"plain", "[A]\nk=v\n", FileEncoding::Plain, "[A]\nk=v\n"},
        {"UTF-8 mark keeps the first line", "\xEF\xBB\xBF[A]\nk=v\n", FileEncoding::Utf8Bom,
         "[A]\nk=v\n"},
        {"UTF-16LE", std::string("\xFF\xFE[\0A\0]\0\n\0k\0=\0\xE9\0", 16), FileEncoding::Utf16Le,
         "[A]\nk=\xC3\xA9"},
        {"UTF-16LE with a lone surrogate and odd length", std::string("\xFF\xFE\x00\xD8x", 5),
         FileEncoding::Utf16Le, "\xED\xA0\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedText decoded = decodeFileBytes(c.bytes);
        EXPECT_EQ(decoded.encoding, c.encoding);
        EXPECT_EQ(decoded.text, c.text);
        // Comparing with the original bytes checks that the mark and the encoding are restored
        // exactly. This includes the odd-length UTF-16LE case, whose last lone byte must survive
        // the round trip.
        EXPECT_EQ(encodeFileBytes(decoded), c.bytes);
    }
}

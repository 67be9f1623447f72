// The language-file check: one finding per fault, on small files.
#include "langcheck/language_lint.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

using namespace tarvenor::langcheck;
using tarvenor::test::readFile;
using tarvenor::test::TempDir;
using tarvenor::test::writeFile;

namespace {

// Read once at static initialisation. Most cases below are this file with one text replaced, so
// each fault is measured against a file known to be clean. Its lines end in CRLF, as the
// replacement strings show.
const std::string kEnglish = readFile(TARVENOR_SOURCE_DIR "/lang/english.dat");

// Only the first occurrence is replaced. If from is absent, the EXPECT_NE fails the test and the
// text comes back unchanged, so an edit that no longer applies cannot pass quietly as a clean
// file.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

/// The findings that are not notes, each as "where: message".
std::vector<std::string> problems(std::string_view bytes)
{
    std::vector<std::string> out;
    for (const Finding& f : lintLanguageFile(bytes)) {
        // Notes are dropped because even a clean file gets one, the encoding note.
        if (f.severity != Severity::Note)
            out.push_back(f.where + ": " + f.message);
    }
    return out;
}

// A plain substring search, because cases give only a distinctive part of a message.
bool anyContains(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

TEST(LanguageLint, TheShippedEnglishFileIsClean)
{
    ASSERT_FALSE(kEnglish.empty());
    // problems() is empty here while all is not, so every finding is a note; the first one names
    // the encoding the file was read as.
    EXPECT_EQ(problems(kEnglish), std::vector<std::string>{});
    const std::vector<Finding> all = lintLanguageFile(kEnglish);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].where, "encoding");
    EXPECT_EQ(all[0].message, "read as UTF-8");
}

// Every language the launcher ships is as clean as English: a translation that counts 0 as
// one (French) shows the count in its forms for one.
TEST(LanguageLint, EveryShippedTranslationIsClean)
{
    // Each shipped translation must give no finding above a note.
    for (const char* name : {"deutsch.dat", "espanol.dat", "francais.dat", "nihongo.dat"}) {
        SCOPED_TRACE(name);
        const std::string bytes = readFile(std::string(TARVENOR_SOURCE_DIR "/lang/") + name);
        // An empty read stops the case before linting, so a file that is gone shows up as its own
        // failure.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(problems(bytes), std::vector<std::string>{});
    }
    // Each pair changes an English form for one from the digit to the %1 placeholder, and the
    // check must accept both spellings.
    for (const auto& [from, to] : {std::pair{"one_file=1 file", "one_file=%1 file"},
                                   std::pair{"one_second=1 second", "one_second=%1 second"},
                                   std::pair{"one_minute=1 minute", "one_minute=%1 minute"}}) {
        SCOPED_TRACE(to);
        EXPECT_EQ(problems(replaced(kEnglish, from, to)), std::vector<std::string>{});
    }
}

// Each case lints a whole file. Both the finding it expects and the total count are checked, so a
// fault must not drag in unrelated findings; where one edit causes two faults, count is set to 2.
TEST(LanguageLint, EachFaultGivesItsFinding)
{
    struct Case {
        const char* name;
        std::string file;
        std::string expected;  ///< part of one finding
        std::size_t count = 1; ///< findings in all
    };
    // In the case of the long value, 79 letters are kept and the "LOST" past them is named as
    // dropped. In the case of the long key, the key is shown cut to 60 letters followed by "...",
    // so a huge line cannot flood the report.
    const std::vector<Case> cases{
        {"missing caption key", replaced(kEnglish, "about=About\r\n", ""),
         "[Main] about: missing: the caption would be blank"},
        {"misspelt key", replaced(kEnglish, "about=About", "abuot=About"),
         "no control reads this key; did you mean about?", 2}, // and about is missing
        {"key in the wrong section", replaced(kEnglish, "[Misc]\r\n", "[Misc]\r\nhws=x\r\n"),
         "it belongs in [Main]"},
        {"unknown section", kEnglish + "[Extra]\r\nk=v\r\n", "section [Extra] is not read"},
        {"key twice", replaced(kEnglish, "about=About\r\n", "about=About\r\nAbout=Info\r\n"),
         "appears again; only line"},
        {"Info Name missing", replaced(kEnglish, "Name=English\r\n", ""), "[Info] Name: missing"},
        {"Info Author misspelt", replaced(kEnglish, "Author=", "Autor="), "[Info] Author: missing",
         2}, // and Autor is read by nothing
        {"value over 79 characters",
         replaced(kEnglish, "about=About", "about=" + std::string(79, 'a') + "LOST"),
         "the launcher drops \"LOST\""},
        {"trailing blank not quoted", replaced(kEnglish, "about=About", "about=About "),
         "the blank at the end is dropped"},
        {"leading blanks not quoted", replaced(kEnglish, "about=About", "about=  About"),
         "the blanks at the start are dropped"},
        {"ampersand on a button", replaced(kEnglish, "about=About", "about=Q&A"),
         "\"&\" marks the next letter as an access key on Command4"},
        {"UTF-8 read as Windows-1252, in a UTF-8 file",
         replaced(kEnglish, "about=About", "about=\xC3\x83\xC2\xA9t\xC3\x83\xC2\xA9"),
         "looks like UTF-8 text read as Windows-1252"},
        {"not an INI file at all",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0garbage",
                     16),
         "no key=value lines: this is not a language file"},
        {"empty file", "", "the file is empty"},
        {"a text without one of its placeholders",
         replaced(kEnglish, "run_ended_after=%1 ended after %2 with an error.",
                  "run_ended_after=%1 ended with an error."),
         "[Texts] run_ended_after: \"%2\" of the English text is missing"},
        {"a text with a placeholder that stands for nothing",
         replaced(kEnglish, "status_unknown=%1 ended.", "status_unknown=%1 ended (%3)."),
         "[Texts] status_unknown: \"%3\" stands for nothing in this text"},
        {"a text that loses a name that is never translated",
         replaced(kEnglish, "mark_expected_crc=%1 (CRC %2 expected, %3 found)",
                  "mark_expected_crc=%1 (%2 expected, %3 found)"),
         "\"CRC\" of the English text is missing"},
        {"a form for one without a placeholder of its English form",
         replaced(kEnglish, "mark_missing_one=%1 missing (%2)",
                  "mark_missing_one=one missing (%2)"),
         "[Texts] mark_missing_one: \"%1\" of the English text is missing"},
        {"counts that take the form for one, not spelt as numbers",
         replaced(kEnglish, "counts_as_one=1", "counts_as_one=one"),
         "[Texts] counts_as_one: is the counts that take the form for one"},
        {"a date's pattern with a letter it does not know",
         replaced(kEnglish, "date_format=%Y-%m-%d", "date_format=%Y-%b-%d"),
         "[Texts] date_format: a date's pattern knows %Y"},
        {"eleven month names", replaced(kEnglish, "month_names=January,", "month_names="),
         "[Texts] month_names: holds the twelve month names"},
        {"a key of a hundred thousand letters",
         kEnglish + "[Main]\r\n" + std::string(100000, 'k') + "=v\r\n",
         "[Main] " + std::string(60, 'k') + "...: no control reads this key"},
        {"stray lines past the listed few are counted, not listed",
         [] {
             // This adds 1000 unknown sections with one key each. With 51 findings in all, 50 are
             // listed and one more line counts the other 950.
             std::string file = kEnglish;
             for (int i = 0; i < 1000; ++i)
                 file += "[Extra" + std::to_string(i) + "]\r\nk=v\r\n";
             return file;
         }(),
         "950 more keys in sections the launcher does not read are not listed", 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A single stray line is enough to change found.size(), which is why each case removes or
        // adds just one thing.
        const std::vector<std::string> found = problems(c.file);
        EXPECT_TRUE(anyContains(found, c.expected));
        // The last finding is printed on failure, which is usually the unexpected extra one.
        EXPECT_EQ(found.size(), c.count) << (found.empty() ? "" : found.back());
    }
    // Quoted blanks and a doubled ampersand are what a translator meant: no finding.
    EXPECT_EQ(problems(replaced(kEnglish, "about=About", "about=\" Q&&A \"")),
              std::vector<std::string>{});
    // A form for one is the file's choice: without it, the form for more speaks.
    EXPECT_EQ(problems(replaced(kEnglish, "mark_missing_one=%1 missing (%2)\r\n", "")),
              std::vector<std::string>{});
    // counts_as_one may list several counts separated by commas; a number outside the one-form set
    // is not a fault.
    EXPECT_EQ(problems(replaced(kEnglish, "counts_as_one=1", "counts_as_one=0, 1")),
              std::vector<std::string>{});
}

// A file that lacks the launcher's own texts is still good: English speaks for them, and the
// translator hears of it once.
TEST(LanguageLint, MissingTextsAreOneNote)
{
    // Cutting the file at [Texts] drops that section and everything after it.
    const std::string withoutTexts = kEnglish.substr(0, kEnglish.find("[Texts]"));
    EXPECT_EQ(problems(withoutTexts), std::vector<std::string>{});
    std::size_t notes = 0;
    for (const Finding& f : lintLanguageFile(withoutTexts)) {
        // Only notes placed at [Texts] are counted. A single note has to cover every missing text,
        // and it names run_ended_after among them.
        if (f.severity == Severity::Note && f.where == "[Texts]") {
            ++notes;
            EXPECT_NE(f.message.find("run_ended_after"), std::string::npos);
        }
    }
    EXPECT_EQ(notes, 1u);
}

// describeEncoding names the encoding the launcher will read the bytes as. A file that is not
// UTF-8 and has no mark is named Windows-1252, as in the Latin-1 case.
TEST(LanguageLint, TellsTheEncodingTheLauncherUses)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* encoding;
    };
    const std::vector<Case> cases{
        {"UTF-8", kEnglish, "UTF-8"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + kEnglish, "UTF-8 with a byte-order mark"},
        {"Latin-1",
         "[Info]\r\nName=Fran\xE7"
         "ais\r\n",
         "Windows-1252"},
        {"UTF-16LE", std::string("\xFF\xFE[\0A\0]\0", 8), "UTF-16LE"},
    };
    // The UTF-16LE case is only a mark and a section header, showing that the mark alone decides
    // the encoding.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describeEncoding(c.bytes), c.encoding);
    }
    // In a Windows-1252 file, UTF-8 bytes show as "Ã§" and are pointed out.
    const std::string latin1 = replaced(kEnglish, "about=About", "about=Aper\xC3\xA7u \xE9");
    // The finding quotes the value as it was read, each high byte taken as one Windows-1252
    // character and re-encoded as UTF-8. That is why the expected text is longer than the bytes
    // put in.
    EXPECT_TRUE(anyContains(problems(latin1), "\"Aper\xC3\x83\xC2\xA7u \xC3\xA9\" looks like"));
    EXPECT_EQ(describeEncoding(latin1), "Windows-1252");
}

TEST(LangcheckProgram, ExitStatusSaysCleanFindingsOrUnreadable)
{
    TempDir dir;
    writeFile(dir / "clean.dat", kEnglish);
    writeFile(dir / "typo.dat", replaced(kEnglish, "about=About", "abuot=About"));
    // A directory with a language file's name brings out the error for a path that is not a
    // regular file.
    std::filesystem::create_directory(dir / "folder.dat");
    struct Case {
        std::vector<std::string> files;
        int status;
        const char* output;
    };
    const std::vector<Case> cases{
        {{"clean.dat"}, 0, "clean.dat: note: encoding: read as UTF-8"},
        {{"clean.dat", "typo.dat"}, 1, "typo.dat:"},
        {{"typo.dat", "folder.dat"}, 2, "folder.dat: error: file: not a regular file"},
        {{"missing.dat"}, 2, "missing.dat: error: file:"},
    };
    for (const Case& c : cases) {
        // The shell first changes into the temp folder, so file names are given bare and the
        // output names them that way.
        std::string command = "cd '" + dir.path().string() + "' && '" TARVENOR_LANGCHECK "'";
        for (const std::string& file : c.files)
            command += " " + file;
        // Only standard output is captured, and each case overwrites out.txt; standard error is
        // thrown away.
        command += " > out.txt 2>/dev/null";
        const int status = std::system(command.c_str());
        // WIFEXITED is false when the program is killed by a signal; that case maps to -1, which
        // matches no expected status.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << command;
        EXPECT_NE(readFile(dir / "out.txt").find(c.output), std::string::npos)
            << readFile(dir / "out.txt");
    }
}

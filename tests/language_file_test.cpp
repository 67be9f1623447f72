/*
 * Tests how language files are found, decoded and read into captions and launcher wording. Each
 * test builds a temporary program folder with a lang subfolder, or uses the shipped files under
 * TARVENOR_SOURCE_DIR, and hands that folder to LanguageFiles. It then checks readCaptions,
 * ReadLang, listLanguageFiles and Wording against the fixed tables kCaptionTable and kTextTable.
 * Results are compared row by row over kCaptionCount, so the tables' order is the reference for
 * every expectation. A FIFO, an open counter and random bytes cover reads that could block,
 * reading all texts from one open, and output that is always valid UTF-8.
 */
#include "core/texts/language_file.h"
#include "core/texts/player_texts.h"
#include "fifo_deadline.h"
#include "open_count.h"
#include "platform/text/utf8.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>

using namespace tarvenor;

namespace {

// Builds a language file that gives each caption of kCaptionTable the value "T:" plus the entry's
// control, so a caption read from the file can be told from a built-in one. Sections follow an
// Info section in the order Main, Misc, Lang_Dialog. A table entry whose section is none of these
// three gets no line.
std::string fullLanguageFile()
{
    std::string text = "[Info]\nName=Test\nAuthor=Me\n";
    for (const std::string_view section : {"Main", "Misc", "Lang_Dialog"}) {
        text += "[" + std::string(section) + "]\n";
        for (const CaptionEntry& entry : kCaptionTable) {
            if (entry.section == section)
                text += std::string(entry.key) + "=T:" + std::string(entry.control) + "\n";
        }
    }
    return text;
}

} // namespace

// A file that exists decides every caption: what it lacks comes back empty, not built-in. Only
// when no file is found, and no english.dat exists either, do the built-in captions show.
TEST(ReadCaptions, FollowsTheTableAndEmptiesWhatIsMissingFromAFileThatExists)
{
    struct Case {
        const char* name;
        std::string fileName;
        std::string content; // not written when empty
        std::function<std::string(const CaptionEntry&)> expected;
    };
    // The three ways a row can be expected: empty, tagged "T:" from fullLanguageFile, or the
    // table's built-in text.
    auto empty = [](const CaptionEntry&) { return std::string(); };
    auto tagged = [](const CaptionEntry& e) { return "T:" + std::string(e.control); };
    auto design = [](const CaptionEntry& e) { return std::string(e.builtIn); };
    const std::vector<Case> cases{
        {"full file", "full.dat", fullLanguageFile(), tagged},
        {"no language configured, no English file", "", "", design},
        {"missing file, no English file", "missing.dat", "", design},
        {"only Info", "info.dat", "[Info]\nName=X\nAuthor=Y\n", empty},
        {"no Misc section", "nomisc.dat", "[Main]\nscanlines=S\n[Lang_Dialog]\nauthor=A\n",
         [](const CaptionEntry& e) -> std::string {
             // The file has Main and Lang_Dialog but no Misc, so only these two keys fill in and
             // every other row, all of Misc included, is empty.
             if (e.key == "scanlines")
                 return "S";
             if (e.key == "author")
                 return "A";
             return "";
         }},
        {"lower-case sound key", "lower.dat", "[main]\nsound=Klang\n",
         [](const CaptionEntry& e) {
             // The file's lower-case "[main]" and "sound" still fill the caption keyed "Sound", so
             // section and key names are matched without regard to case.
             return e.key == "Sound" ? std::string("Klang") : std::string();
         }},
        {"directory part is never followed", "../evil.dat", "", design},
        {"backslash is never followed", "..\\evil.dat", "", design},
        {"dot-dot is never followed", "..", "", design},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        // A full file one level above lang, in every case, so any name that escaped lang would
        // read tagged captions and fail the built-in expectation.
        test::writeFile(dir / "evil.dat", fullLanguageFile());
        std::filesystem::create_directories(dir / "lang");
        // Empty content leaves the file absent, which is how the missing-file cases are made.
        if (!c.content.empty())
            test::writeFile(dir / "lang" / c.fileName, c.content);
        std::string failure;
        const std::optional<Captions> captions =
            LanguageFiles(dir.path()).readCaptions(c.fileName, &failure);
        // Even with no file found, readCaptions gives a value; the FIFO test below is the case
        // that gives none.
        ASSERT_TRUE(captions.has_value());
        for (std::size_t row = 0; row < kCaptionCount; ++row)
            EXPECT_EQ((*captions)[row], c.expected(kCaptionTable[row])) << " row " << row;
    }
}

// Never a blank window: a language file that is gone, or named empty, gives English.
TEST(ReadCaptions, AMissingFileGivesTheEnglishFilesCaptions)
{
    test::TempDir dir;
    // A directory named like a language file, which must count as missing rather than be read.
    std::filesystem::create_directories(dir / "lang" / "folder.dat");
    std::string english = fullLanguageFile();
    // Turns every "T:" tag into "E:" so the English file's captions differ from those of any other
    // file; each search restarts at the replaced spot.
    for (std::size_t at = english.find("T:"); at != std::string::npos; at = english.find("T:", at))
        english.replace(at, 2, "E:");
    test::writeFile(dir / "lang" / "english.dat", english);
    // An empty name, an absent file, a directory and a name with a directory part all end in
    // lang/english.dat's captions.
    for (const char* name : {"", "gone.dat", "folder.dat", "../english.dat"}) {
        SCOPED_TRACE(name);
        std::string failure;
        const std::optional<Captions> captions =
            LanguageFiles(dir.path()).readCaptions(name, &failure);
        ASSERT_TRUE(captions.has_value());
        for (std::size_t row = 0; row < kCaptionCount; ++row)
            EXPECT_EQ((*captions)[row], "E:" + std::string(kCaptionTable[row].control));
    }
}

TEST(ReadLang, DecodesUtf8OrWindows1252AndCutsAt79)
{
    struct Case {
        const char* name;
        std::string stored;
        std::string shown;
    };
    // The stored bytes become Info's Name and shown is what ReadLang returns. Valid UTF-8 passes
    // through and other bytes are read as Windows-1252. The cut counts characters, not bytes: 200
    // single-byte characters become 79 two-byte characters, 158 bytes.
    const std::vector<Case> cases{
        {"UTF-8 stays", "Schl\xC3\xBCssel", "Schl\xC3\xBCssel"},
        {"Windows-1252 accents",
         "Fran\xE7"
         "ais \x80",
         "Fran\xC3\xA7"
         "ais \xE2\x82\xAC"},
        {"100 characters", std::string(100, 'n'), std::string(79, 'n')},
        {"79 characters", std::string(79, 'n'), std::string(79, 'n')},
        {"79 two-byte characters", std::string(200, '\xE9'),
         [] {
             // The expected text: 79 copies of one two-byte UTF-8 sequence.
             std::string s;
             for (int i = 0; i < 79; ++i)
                 s += "\xC3\xA9";
             return s;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::writeFile(dir / "lang" / "x.dat", "[Info]\nName=" + c.stored + "\n");
        EXPECT_EQ(LanguageFiles(dir.path()).ReadLang("x.dat", "Info", "Name").value, c.shown);
    }
}

TEST(ReadLang, AnUnreadableFileFailsTheCaptionLoad)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir / "lang");
    // A named pipe with no writer: opening it to read can block, and the test expects readCaptions
    // to give nullopt instead.
    ASSERT_EQ(::mkfifo((dir / "lang" / "pipe.dat").c_str(), 0644), 0);
    std::string failure;
    // Watches the pipe for two seconds; passed() afterwards tells whether the read was still stuck
    // when that time ran out.
    test::FifoDeadline deadline(dir / "lang" / "pipe.dat", std::chrono::seconds(2));
    EXPECT_FALSE(LanguageFiles(dir.path()).readCaptions("pipe.dat", &failure).has_value());
    EXPECT_FALSE(deadline.passed()) << "the read blocked on the FIFO";
    // The failure text names the file that could not be read.
    EXPECT_NE(failure.find("pipe.dat"), std::string::npos);
}

// Pins the trailing blanks of three built-in captions and the capital S of the Sound key, which
// the lower-case test above depends on.
TEST(CaptionTable, BuiltInCaptionsKeepTheirBlanks)
{
    EXPECT_EQ(kCaptionTable[15].builtIn, "Language Files ");
    EXPECT_EQ(kCaptionTable[16].builtIn, "Language  ");
    EXPECT_EQ(kCaptionTable[17].builtIn, "Author  ");
    EXPECT_EQ(kCaptionTable[3].key, "Sound");
}

TEST(ShippedLanguages, EnglishHoldsTheBuiltInCaptionsAndEveryFileIsComplete)
{
    const std::filesystem::path program = std::filesystem::path(TARVENOR_SOURCE_DIR);
    const LanguageFiles languages(program);
    // The real shipped lang folder, which must hold at least five language files.
    const std::vector<std::string> files = listLanguageFiles(languages.directory());
    ASSERT_GE(files.size(), 5u);
    for (const std::string& file : files) {
        std::string failure;
        const std::optional<Captions> captions = languages.readCaptions(file, &failure);
        ASSERT_TRUE(captions.has_value()) << file << ": " << failure;
        for (std::size_t row = 0; row < kCaptionCount; ++row) {
            // Every shipped file must give a non-empty caption for every row; missing keys would
            // show as blanks.
            EXPECT_FALSE((*captions)[row].empty()) << file << " " << kCaptionTable[row].key;
            if (file == "english.dat") {
                // english.dat must match the built-in captions exactly, so English from the file
                // and English without a file look the same.
                EXPECT_EQ((*captions)[row], kCaptionTable[row].builtIn) << kCaptionTable[row].key;
            }
        }
        EXPECT_FALSE(languages.ReadLang(file, "Info", "Name").value.empty()) << file;
        EXPECT_FALSE(languages.ReadLang(file, "Info", "Author").value.empty()) << file;
    }
}

TEST(LanguageText, AnyBytesBecomeValidDisplayText)
{
    // Seed 5 makes the 500 rounds the same on every run; each round holds 0 to 99 random bytes,
    // any of which must still convert to valid UTF-8.
    std::mt19937 rng(5);
    for (int round = 0; round < 500; ++round) {
        std::string bytes(static_cast<std::size_t>(rng() % 100), '\0');
        for (char& b : bytes)
            b = static_cast<char>(rng());
        EXPECT_TRUE(isValidUtf8(languageTextToUtf8(bytes))) << "round " << round;
    }
}

TEST(ListLanguageFiles, MissingDirectoryGivesAnEmptyList)
{
    test::TempDir dir;
    // Before lang exists the list is empty rather than an error.
    EXPECT_TRUE(listLanguageFiles(dir / "lang").empty());
    test::writeFile(dir / "lang" / "B.DAT", "");
    test::writeFile(dir / "lang" / "a.dat", "");
    test::writeFile(dir / "lang" / "c.txt", "");
    test::writeFile(dir / "lang" / ".hidden.dat", "");
    std::filesystem::create_directories(dir / "lang" / "dir.dat");
    // Only regular files ending in .dat, in any case, and not starting with a dot are listed,
    // sorted without regard to case: a.dat before B.DAT, while c.txt, .hidden.dat and the
    // directory dir.dat are left out.
    EXPECT_EQ(listLanguageFiles(dir / "lang"), (std::vector<std::string>{"a.dat", "B.DAT"}));
}

// The launcher's own words: English built in for every key, the shipped English file saying the
// same, and a language file's own words where it has them.
TEST(Wording, ReadsTheTextsSectionWithEnglishForWhatIsMissing)
{
    const LanguageFiles shipped(TARVENOR_SOURCE_DIR);
    const Wording english = Wording::read(shipped, "english.dat");
    for (const TextEntry& entry : kTextTable) {
        SCOPED_TRACE(std::string(entry.key));
        // Each entry's id must index its own row, since Wording looks texts up by id.
        EXPECT_EQ(kTextTable[static_cast<std::size_t>(entry.id)].key, entry.key) << "table order";
        // The shipped English file must say exactly the built-in English for each key, read with
        // the same limit the later test uses.
        EXPECT_EQ(shipped.ReadLang("english.dat", kTextsSection, entry.key, kTextValueLimit).value,
                  entry.english);
        for (const char* other : {"deutsch.dat", "francais.dat", "espanol.dat", "nihongo.dat"})
            EXPECT_FALSE(
                shipped.ReadLang(other, kTextsSection, entry.key, kTextValueLimit).value.empty())
                << other;
    }
    // The default English form fills %1 with "Game" and %2 with "4 seconds".
    EXPECT_EQ(english(Text::RunEndedAfter, {"Game", "4 seconds"}),
              "Game ended after 4 seconds with an error.");

    test::TempDir dir;
    // CRLF lines, and placeholders in any order: %2 comes first here, so the arguments land
    // swapped in the text.
    test::writeFile(dir / "lang" / "part.dat", "[Texts]\r\nrun_ended_after=%2: %1 hielt nicht\r\n");
    const Wording part = Wording::read(LanguageFiles(dir.path()), "part.dat");
    EXPECT_EQ(part(Text::RunEndedAfter, {"Spiel", "4 s"}), "4 s: Spiel hielt nicht");
    EXPECT_EQ(part(Text::RunSaid), "It said:") << "a key the file lacks is English";
    // A file that is gone reads as all English.
    EXPECT_EQ(Wording::read(LanguageFiles(dir.path()), "gone.dat")(Text::RunSaid), "It said:");
    // A placeholder with no argument given stays as written.
    EXPECT_EQ(fillIn("%1 and %2 and %3", {"a"}), "a and %2 and %3");
}

// A language's texts are read from one open of its file, each as ReadLang reads it: in every
// shipped language, from a file in Windows-1252, and cut where a text is too long.
TEST(Wording, ReadsEveryTextFromOneOpenOfTheFileAsReadLangReadsIt)
{
    test::TempDir dir;
    // Twenty characters past the limit, to show the value is cut at kTextValueLimit.
    const std::string longText(kTextValueLimit + 20, 'x');
    // The run_said under [Main] must not be read, since only the Texts section holds these texts.
    test::writeFile(dir / "lang" / "own.dat", "[Texts]\r\nrun_said=Es sagte \xE4\r\nrun_log_where="
                                                  + longText + "\r\n[Main]\r\nrun_said=no\r\n");
    // A player's file as an editor may leave it: a byte-order mark, keys in odd case and
    // spacing, a key twice, its section twice, a line without "=", a lone CR, quotes.
    const std::string odd = "[texts]\r  RUN_SAID  =  first  \r\nrun_said=second\r\n"
                            "no equals sign\rrun_said_nothing=\"quoted\"\n"
                            "[Texts]\r\nrun_log_where=from the second section\r\n";
    test::writeFile(dir / "lang" / "odd.dat", "\xEF\xBB\xBF" + odd);
    // Saved as "Unicode" by a Windows editor.
    std::string wide = "\xFF\xFE";
    // Each byte of the plain-ASCII odd text becomes the byte followed by a zero, the layout a
    // little-endian two-byte encoding gives these characters.
    for (char c : odd)
        wide += std::string{c, '\0'};
    test::writeFile(dir / "lang" / "wide.dat", wide);
    // The shipped files are counted in copies of their own: other tests, run beside this one,
    // open the originals.
    for (const char* shipped :
         {"english.dat", "deutsch.dat", "francais.dat", "espanol.dat", "nihongo.dat"})
        std::filesystem::copy_file(std::filesystem::path(TARVENOR_SOURCE_DIR) / "lang" / shipped,
                                   dir / "lang" / shipped);
    const LanguageFiles files(dir.path());
    for (const char* file : {"english.dat", "deutsch.dat", "francais.dat", "espanol.dat",
                             "nihongo.dat", "own.dat", "odd.dat", "wide.dat"}) {
        SCOPED_TRACE(file);
        // Counts opens of this one file while it lives; Wording::read must open it once however
        // many keys it reads.
        test::OpenCount opens(dir / "lang" / file);
        const Wording say = Wording::read(files, file);
        EXPECT_EQ(opens.opened(), 1);
        for (const TextEntry& entry : kTextTable) {
            const std::string own =
                files.ReadLang(file, kTextsSection, entry.key, kTextValueLimit).value;
            // Where ReadLang finds no text, or an empty one, Wording gives English; otherwise it
            // holds exactly what ReadLang gives for the same key and limit.
            EXPECT_EQ(say(entry.id), own.empty() ? std::string(entry.english) : own) << entry.key;
        }
    }
    const Wording own = Wording::read(LanguageFiles(dir.path()), "own.dat");
    EXPECT_EQ(own(Text::RunSaid), "Es sagte \u00e4");
    EXPECT_EQ(own(Text::RunLogWhere), longText.substr(0, kTextValueLimit));
    // own.dat has no run_said_nothing, so the built-in English is used.
    EXPECT_EQ(own(Text::RunSaidNothing), "It wrote nothing that says why.");
    // Both encodings must read alike: case-blind keys, trimmed values, the first of a repeated
    // key, a lone CR ending a line, and no surrounding quotes.
    for (const char* file : {"odd.dat", "wide.dat"}) {
        SCOPED_TRACE(file);
        const Wording read = Wording::read(LanguageFiles(dir.path()), file);
        EXPECT_EQ(read(Text::RunSaid), "first") << "the first of a key given twice, trimmed";
        EXPECT_EQ(read(Text::RunSaidNothing), "quoted") << "after a lone CR, without its quotes";
        EXPECT_EQ(read(Text::RunLogWhere), "All it wrote is in %1.")
            << "only the first section of a name counts";
    }
}

// Counted texts take the language's form for one or for more, and a file may give both; a date
// is written as the language writes dates, ISO where it says nothing; a signal has the player's
// words.
TEST(Wording, CountsDatesAndSignalsAsTheLanguageSaysThem)
{
    // A default-made Wording speaks the built-in English.
    const Wording english;
    EXPECT_EQ(english.counted(Text::MarkMissing, 1, {english.files(1), "a"}), "1 file missing (a)");
    EXPECT_EQ(english.counted(Text::RunMoreLines, 1, {"1"}), "... and 1 more line like these");
    // English uses the form for more at 0, as for 3.
    EXPECT_EQ(english.counted(Text::RunMoreLines, 0, {"0"}), "... and 0 more lines like these");
    EXPECT_EQ(english.files(0), "0 files");
    // Without a date_format the ISO date is returned as given.
    EXPECT_EQ(english.date("2026-12-14"), "2026-12-14");

    test::TempDir dir;
    // German gives both the one and the more form of mark_missing, both file forms, a date format,
    // twelve month names and words for one signal.
    test::writeFile(dir / "lang" / "de.dat",
                    "[Texts]\r\nmark_missing=%1 fehlen (%2)\r\nmark_missing_one=%1 fehlt (%2)\r\n"
                    "one_file=1 Datei\r\nfiles=%1 Dateien\r\ndate_format=%e. %B %Y\r\n"
                    "month_names=Januar,Februar,März,April,Mai,Juni,Juli,August,September,"
                    "Oktober,November,Dezember\r\nsignal_killed=sofort beendet\r\n");
    test::writeFile(dir / "lang" / "fr.dat",
                    "[Texts]\r\ncounts_as_one=0,1\r\none_file=%1 fichier\r\nfiles=%1 fichiers\r\n"
                    "mark_missing=%1 manquants (%2)\r\ndate_format=%d/%m/%Y\r\n");
    test::writeFile(dir / "lang" / "odd.dat",
                    "[Texts]\r\ncounts_as_one=x, 2 ,\r\ndate_format=%Y %q %% %\r\n"
                    "month_names=A,B\r\n");
    const LanguageFiles files(dir.path());
    const Wording german = Wording::read(files, "de.dat");
    EXPECT_EQ(german.counted(Text::MarkMissing, 1, {german.files(1), "a"}), "1 Datei fehlt (a)");
    EXPECT_EQ(german.counted(Text::MarkMissing, 3, {german.files(3), "a"}), "3 Dateien fehlen (a)");
    // %e is the day without a leading zero, %B the month's name from month_names, %Y the year:
    // 2026-12-14 gives "14. Dezember 2026".
    EXPECT_EQ(german.date("2026-12-14"), "14. Dezember 2026");
    EXPECT_EQ(german.date("2026-03-01"), "1. März 2026");
    // Number, name and the language's words; SIGUSR1 has no words, so only number and name.
    EXPECT_EQ(describeSignal(SIGKILL, german), "9 (SIGKILL: sofort beendet)");
    EXPECT_EQ(describeSignal(SIGSEGV, english), "11 (SIGSEGV: crashed)");
    EXPECT_EQ(describeSignal(SIGUSR1, english), "10 (SIGUSR1)");

    const Wording french = Wording::read(files, "fr.dat");
    // counts_as_one lists the counts that take the one form; here 0 and 1.
    EXPECT_TRUE(french.countsAsOne(0));
    EXPECT_FALSE(french.countsAsOne(2));
    EXPECT_EQ(french.files(0), "0 fichier") << "French counts 0 as one";
    // French has no mark_missing_one, so count 1 uses the file's own mark_missing rather than
    // English.
    EXPECT_EQ(french.counted(Text::MarkMissing, 1, {french.files(1), "a"}),
              "1 fichier manquants (a)")
        << "without a form for one, the file's own form beats English";
    EXPECT_EQ(french.date("2026-12-14"), "14/12/2026");

    const Wording odd = Wording::read(files, "odd.dat");
    // In "x, 2 ," the blank and non-number items are skipped and 2 is trimmed; the list replaces
    // the default, so 1 no longer counts as one.
    EXPECT_TRUE(odd.countsAsOne(2));
    EXPECT_FALSE(odd.countsAsOne(1));
    // An unknown %q and a trailing lone % stay as written, and %% gives one %.
    EXPECT_EQ(odd.date("2026-12-14"), "2026 %q % %");
    // Text that is no date, or has month 13, comes back unchanged.
    EXPECT_EQ(odd.date("not a day"), "not a day");
    EXPECT_EQ(odd.date("2026-13-01"), "2026-13-01");
}

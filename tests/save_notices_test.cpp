// The notice after a settings save that failed: what was not saved, why, what happens next, and
// when the player hears it again.
#include "core/settings/save_notices.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace tarvenor;

namespace {

// One onSave call in shorthand: stored says whether the write went through, and problem is its
// reason when it did not. unchanged and unlocked go into the outcome only in the repeat test; the
// notice test builds its outcome from section, key and problem alone.
struct Save {
    const char* section;
    const char* key;
    bool stored;
    SaveProblem problem = SaveProblem::NoPermission;
    bool unchanged = false;
    bool unlocked = false;
};

// Three failures that differ only in section and key, each with the default NoPermission, and a
// success on the same key as kRunOption, so a sequence can vary one thing at a time.
const Save kRunOption{"Video", "windowed", false};
const Save kJoystick{"Joystick", "joytype", false};
const Save kLanguage{"General", "language", false};
const Save kStored{"Video", "windowed", true, SaveProblem::None};

} // namespace

TEST(SaveNotices, SayWhatWasNotSavedWhyAndWhatHappensNext)
{
    // says and never are matched as plain substrings of the notice, so a fragment can sit
    // anywhere, and never guards against wording from another reason or another kind of choice
    // leaking in.
    struct Case {
        const char* name;
        Save save;
        std::vector<const char*> says;
        std::vector<const char*> never;
    };
    // Several cases with a named problem forbid the system's word "reason"; only the
    // SaveProblem::Other case expects it, quoted after the path.
    const Case cases[] = {
        // A reason the launcher knows is told in its own words, never the system's.
        {"a Run's options",
         kRunOption,
         {"Your options for this game could not be saved: /p/tarvenor.cfg\n\n", "Move the folder",
          "the next Run writes them again"},
         {"until Tarvenor is closed", "reason"}},
        {"the joystick type",
         kJoystick,
         {"The joystick type could not be saved", "holds until Tarvenor is closed"},
         {"next Run"}},
        {"the language",
         kLanguage,
         {"The language could not be saved", "holds until Tarvenor is closed"},
         {"next Run"}},
        {"a sound card",
         {"Sound", "card", false},
         {"Your choice could not be saved"},
         {"next Run"}},
        {"a full disk", {"Video", "hws", false, SaveProblem::DiskFull}, {"is full"}, {"Move"}},
        {"a read-only medium",
         {"Video", "hws", false, SaveProblem::ReadOnlyMedium},
         {"read-only medium"},
         {"Move"}},
        {"another launcher's save",
         {"Video", "hws", false, SaveProblem::Busy},
         {"Another Tarvenor"},
         {"Move", "reason"}},
        {"another program's lock",
         {"Video", "hws", false, SaveProblem::HeldByOther},
         {"Another program keeps the settings file locked"},
         {"reason"}},
        {"a name that is no file",
         {"Video", "hws", false, SaveProblem::NotAFile},
         {"could not be saved: /p/tarvenor.cfg\n\n", "is not a file"},
         {"reason"}},
        {"a file that may be half written",
         {"Video", "hws", false, SaveProblem::MayBeTorn},
         {"could not be saved: /p/tarvenor.cfg\n\n", "may be half written",
          "as they are, so that nothing is lost", "the next Run writes them again"},
         {"reason"}},
        // A choice that is not stored is made again once what stood in its way is gone, and the
        // notice names that, not a folder that can be written already.
        {"a choice held up by another launcher's save",
         {"Joystick", "joytype", false, SaveProblem::Busy},
         {"Another Tarvenor", "once the other program has let go of the settings file"},
         {"folder can be written"}},
        {"a choice held up by another program's lock",
         {"General", "language", false, SaveProblem::HeldByOther},
         {"Another program keeps", "once the other program has let go of the settings file"},
         {"folder can be written"}},
        {"a choice over a file that may be half written",
         {"Sound", "card", false, SaveProblem::MayBeTorn},
         {"may be half written", "once the settings file has been checked"},
         {"folder can be written", "next Run"}},
        {"a choice held up by something else under the file's name",
         {"General", "language", false, SaveProblem::NotAFile},
         {"is not a file", "once that is out of the way"},
         {"folder can be written"}},
        {"a choice the folder's rights held up",
         {"Sound", "card", false, SaveProblem::NoPermission},
         {"once the folder can be written to"},
         {"let go", "checked"}},
        {"a reason the launcher does not know: the system's words",
         {"Video", "hws", false, SaveProblem::Other},
         {"could not be saved: /p/tarvenor.cfg: reason\n\nYour options"},
         {}},
    };
    // A fresh SaveNotices per case makes every notice here the first one, so the silencing of
    // repeats, tested below, never hides a result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveNotices notices;
        // Each case fails with the same path and system message; only section, key and problem
        // change from case to case.
        const std::optional<std::string> notice =
            notices.onSave(c.save.section, c.save.key,
                           WriteOutcome{false, "/p/tarvenor.cfg: reason", c.save.problem, false,
                                        false, "/p/tarvenor.cfg"},
                           {});
        // A first failure must give a notice; ASSERT ends the whole test rather than let the
        // searches dereference an empty optional.
        ASSERT_TRUE(notice.has_value());
        for (const char* part : c.says)
            EXPECT_NE(notice->find(part), std::string::npos) << part << "\n" << *notice;
        for (const char* part : c.never)
            EXPECT_EQ(notice->find(part), std::string::npos) << part << "\n" << *notice;
    }
}

// Repeats of one failure are silenced until something changes: a success in between, another key,
// or another reason.
TEST(SaveNotices, ComeForNewsAndStaySilentWhileTheSameFailureRepeats)
{
    struct Case {
        const char* name;
        std::vector<Save> saves;
        int notices;
    };
    // Counts are of notices over one run of saves made in order. {kRunOption, kStored, kRunOption}
    // gives 2 because the success in between ends the failure, so its return is news; with an
    // unchanged success in between instead, the count stays 1. Five unlocked successes give 1,
    // since each repeats the same warning.
    const Case cases[] = {
        {"the seven writes of one Run", std::vector<Save>(7, kRunOption), 1},
        {"Run after Run in the same folder", std::vector<Save>(21, kRunOption), 1},
        {"a failure after a save that succeeded", {kRunOption, kStored, kRunOption}, 2},
        {"another thing not saved", {kRunOption, kJoystick, kLanguage}, 3},
        {"another reason",
         {kRunOption, {"Video", "windowed", false, SaveProblem::DiskFull}, kRunOption},
         3},
        {"successes alone", {kStored, kStored}, 0},
        {"values that were stored already, between failures",
         {kRunOption, {"General", "ddraw", true, SaveProblem::None, true}, kRunOption},
         1},
        // Nothing the player does makes the file system lock files: said once.
        {"saves stored without a lock",
         std::vector<Save>(5, {"Video", "windowed", true, SaveProblem::None, false, true}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveNotices notices;
        int shown = 0;
        for (const Save& save : c.saves) {
            // A success carries an empty message and SaveProblem::None whatever problem its Save
            // holds, so only the unchanged and unlocked flags can make it notable.
            const WriteOutcome outcome{save.stored,
                                       save.stored ? "" : "/p: reason",
                                       save.stored ? SaveProblem::None : save.problem,
                                       save.unchanged,
                                       save.unlocked,
                                       "/p"};
            shown += notices.onSave(save.section, save.key, outcome, {}).has_value() ? 1 : 0;
        }
        EXPECT_EQ(shown, c.notices);
    }
}

TEST(SaveNotices, InThePlayersOwnFolderSayThatFolderIsTheirs)
{
    // In a system install the settings are in the player's own folder: no reason may send the
    // player to the program folder, which is the installed one and not where the file is.
    struct Case {
        const char* name;
        bool stored;
        SaveProblem problem;
        bool unlocked;
        const char* portable; ///< in the notice of a portable program folder
    };
    // Three failures and one unlocked success, each run both portable and in the player's own
    // folder; the success case shows that a save stored without a lock still gives a notice.
    const Case cases[] = {
        {"no permission", false, SaveProblem::NoPermission, false, "Move the folder"},
        {"a full disk", false, SaveProblem::DiskFull, false, "holds the program folder is full"},
        {"a read-only medium", false, SaveProblem::ReadOnlyMedium, false,
         "The program folder is on a read-only medium"},
        {"saved without a lock", true, SaveProblem::None, true,
         "file system that holds the program folder cannot lock"},
    };
    for (const Case& c : cases) {
        for (const bool own : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (own ? ", the player's own folder" : ", portable"));
            // own is fixed at construction, so one SaveNotices speaks of a single kind of folder.
            SaveNotices notices(own);
            const std::optional<std::string> notice = notices.onSave(
                "Video", "windowed",
                WriteOutcome{c.stored,
                             c.stored ? "" : "/home/ann/.local/share/tarvenor/tarvenor.cfg: reason",
                             c.problem,
                             false,
                             c.unlocked,
                             {}},
                {});
            ASSERT_TRUE(notice.has_value());
            // Only a failure has a message, so only then is its path expected in the notice.
            if (!c.stored) {
                EXPECT_NE(notice->find("/home/ann/.local/share/tarvenor/tarvenor.cfg"),
                          std::string::npos);
            }
            // The own-folder wording appears exactly when own is set, and the portable wording
            // exactly when it is not.
            EXPECT_EQ(notice->find("own Tarvenor folder") != std::string::npos, own) << *notice;
            EXPECT_EQ(notice->find(c.portable) != std::string::npos, !own) << *notice;
            // The blanket check catches any sentence, not only c.portable, that would point to the
            // program folder.
            if (own) {
                EXPECT_EQ(notice->find("program folder"), std::string::npos) << *notice;
            }
        }
    }
}

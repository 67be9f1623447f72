// The fit check measures captions in the real windows, with the design's fonts and widths.
#include "langcheck/caption_fit.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

using namespace tarvenor::langcheck;
using tarvenor::test::readFile;

// Every shipped language pack must fit its windows; then single long captions must each be caught
// with the right control.
TEST(CaptionFit, ShippedPacksFitAndLongCaptionsAreMeasured)
{
    for (const char* pack : {"english", "deutsch", "francais", "espanol", "nihongo"}) {
        // TARVENOR_SOURCE_DIR is a build definition, so the packs are read from the source tree.
        const std::string file =
            readFile(std::string(TARVENOR_SOURCE_DIR "/lang/") + pack + ".dat");
        ASSERT_FALSE(file.empty()) << pack;
        for (const Finding& finding : checkCaptionFit(file))
            ADD_FAILURE() << pack << ": " << finding.where << ": " << finding.message;
    }
    struct Case {
        const char* key;
        const char* value;
        const char* control;
    };
    const std::string english = readFile(TARVENOR_SOURCE_DIR "/lang/english.dat");
    // Each case makes one caption longer, and exactly one finding must name the key and the
    // control it overflows.
    for (const Case& c : {Case{"run_this_game", "Run This Wonderful Arcade Game", "Command1"},
                          Case{"windowed", "Windowed Mode With Borders", "Check5"},
                          Case{"game_list", "Drivers Found In The Folder", "Label1"},
                          Case{"lang_files", "Language Files Of The Launcher", "Label1"}}) {
        std::string file = english;
        const std::size_t at = file.find(std::string(c.key) + "=");
        ASSERT_NE(at, std::string::npos) << c.key;
        // The value is replaced up to the next '\r', as the pack's lines end in CRLF.
        file.replace(at, file.find('\r', at) - at, std::string(c.key) + "=" + c.value);
        const std::vector<Finding> findings = checkCaptionFit(file);
        ASSERT_EQ(findings.size(), 1u) << c.key;
        EXPECT_NE(findings[0].where.find(c.key), std::string::npos);
        EXPECT_NE(findings[0].message.find(std::string("pixels wider than ") + c.control),
                  std::string::npos)
            << findings[0].message;
    }
}

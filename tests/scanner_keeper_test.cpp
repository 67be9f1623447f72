// What keeps the ROM scanner going: when a silent scanner is stuck, how long to wait before
// starting it again, and which place is left out after it ended the scanner twice.
#include "core/roms/scanner_keeper.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tarvenor;

TEST(ScannerKeeper, WaitsLongerWhileTheScannerGetsNowhereAndAfresh)
{
    ScannerKeeper keeper({30000, 1000, 60000});
    std::vector<int> waits;
    for (int i = 0; i < 9; ++i)
        waits.push_back(keeper.failed());
    EXPECT_EQ(waits, (std::vector<int>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(keeper.failed(), 60000) << "never beyond the longest, however many";
    keeper.reported();
    EXPECT_EQ(keeper.failed(), 1000) << "a report is somewhere";
    EXPECT_EQ(keeper.failed(), 2000);
    keeper.done();
    EXPECT_EQ(keeper.failed(), 1000);
}

TEST(ScannerKeeper, LeavesOutAPlaceThatEndedItTwiceAsItWas)
{
    ScannerKeeper keeper;
    const auto endAt = [&](const char* where, const char* print) {
        keeper.started(0);
        keeper.opening(where, print);
        keeper.failed();
    };
    endAt("/roms/ssf2.zip", "1");
    EXPECT_TRUE(keeper.leftOut().empty()) << "once is not enough";
    endAt("/roms/ddtod.zip", "1");
    endAt("/roms/ssf2.zip", "2");
    EXPECT_TRUE(keeper.leftOut().empty()) << "a place that changed is tried again";
    endAt("/roms/ssf2.zip", "1");
    EXPECT_EQ(keeper.leftOut(), (std::vector<LeftOutPlace>{{"/roms/ssf2.zip", "1"}}));
    endAt("/roms/ssf2.zip", "1");
    EXPECT_EQ(keeper.leftOut().size(), 1u) << "named once";

    // A place it went past, one it said it was through with, and an end before it named any
    // place, count against none.
    ScannerKeeper past;
    for (int i = 0; i < 3; ++i) {
        past.started(0);
        past.opening("/roms/ssf2.zip", "1");
        past.reported();
        past.failed();
        past.started(0);
        past.opening("/roms/ddtod.zip", "1");
        past.opening({}, {});
        past.failed();
        past.started(0);
        past.failed();
    }
    EXPECT_TRUE(past.leftOut().empty());
}

TEST(ScannerKeeper, TakesAScannerForStuckOnlyWithoutAnySignOfWork)
{
    struct Case {
        const char* name;
        ScannerSign (*sign)(int look);
        bool stuck;
    };
    const Case cases[] = {
        {"stopped, or waiting on a disk that never answers", [](int) { return ScannerSign{}; },
         true},
        {"reading a huge archive",
         [](int look) {
             return ScannerSign{false, 7u + look};
         },
         false},
        {"waiting for a processor at idle priority",
         [](int) {
             return ScannerSign{true, 7};
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScannerKeeper keeper({30000, 1000, 60000});
        keeper.started(1000);
        bool stuck = false;
        for (int look = 0; look <= 12; ++look) {
            const std::int64_t now = 1000 + 5000 * look;
            stuck = keeper.stuck(now, c.sign(look));
            if (now - 1000 < 30000) {
                EXPECT_FALSE(stuck) << "within its patience, at " << now;
            }
        }
        EXPECT_EQ(stuck, c.stuck);
    }
    // Whatever it says gives it its patience again.
    ScannerKeeper keeper({30000, 1000, 60000});
    keeper.started(0);
    EXPECT_FALSE(keeper.stuck(20000, {}));
    keeper.heard(25000);
    EXPECT_FALSE(keeper.stuck(50000, {}));
    EXPECT_TRUE(keeper.stuck(55000, {}));
}

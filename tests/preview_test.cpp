/*
 * Exercises ShowPreview on a temporary folder with a snaps/ subfolder: each case writes files
 * there, calls ShowPreview with a callback that accepts or rejects each path, and then compares
 * the file shown, the returned flag and the files left behind. The cases show that the preview is
 * looked for as the snapname followed by ".gif", with the snapname kept exactly as written, and
 * that 404.gif is shown when the preview is empty, missing or rejected. A second test checks that
 * a directory or a symlink in the preview's place is never removed.
 */
#include "core/catalogue/preview.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tarvenor;

TEST(ShowPreview, ChoosesThePreviewOrTheFallbackAndLeavesNothingBehind)
{
    // Expected remaining names must be listed in sorted order, because the listing taken from
    // snaps/ is sorted before it is compared; "empty preview is deleted" expects the zero-byte
    // "ssf2 .gif" to be gone while the fallback stays.
    struct Case {
        const char* name;
        std::string snapname;
        std::vector<std::pair<std::string, std::string>> files; // snaps/ name, content
        std::vector<std::string> undecodable;
        std::string shown;                  // file name in snaps/, "" for nothing shown
        std::vector<std::string> remaining; // files left in snaps/
    };
    const std::vector<Case> cases{
        {"preview present",
         "ssf2 ",
         {{"ssf2 .gif", "GIF"}, {"404.gif", "GIF"}},
         {},
         "ssf2 .gif",
         {"404.gif", "ssf2 .gif"}},
        {"name without the blank is not the preview",
         "ssf2 ",
         {{"ssf2.gif", "GIF"}, {"404.gif", "GIF"}},
         {},
         "404.gif",
         {"404.gif", "ssf2.gif"}},
        {"empty preview is deleted",
         "ssf2 ",
         {{"ssf2 .gif", ""}, {"404.gif", "GIF"}},
         {},
         "404.gif",
         {"404.gif"}},
        {"no game chosen",
         "",
         {{".gif", "GIF"}, {"404.gif", "GIF"}},
         {},
         ".gif",
         {".gif", "404.gif"}},
        {"undecodable preview falls back",
         "mvc ",
         {{"mvc .gif", "junk"}, {"404.gif", "GIF"}},
         {"mvc .gif"},
         "404.gif",
         {"404.gif", "mvc .gif"}},
        {"missing fallback shows nothing", "mvc ", {}, {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::filesystem::create_directories(dir / "snaps");
        for (const auto& [name, content] : c.files)
            test::writeFile(dir / "snaps" / name, content);
        Declarations run;
        run.snapname = c.snapname;
        std::string shown;
        // The callback rejects a path that does not exist or whose file name is listed as
        // undecodable, and records the name only when it accepts, so shown stays empty when no
        // file is accepted.
        const bool ok = ShowPreview(run, dir.path(), [&](const std::filesystem::path& p) {
            if (!std::filesystem::exists(p)
                || std::find(c.undecodable.begin(), c.undecodable.end(), p.filename().string())
                       != c.undecodable.end())
                return false;
            shown = p.filename().string();
            return true;
        });
        EXPECT_EQ(ok, !c.shown.empty());
        EXPECT_EQ(shown, c.shown);
        std::vector<std::string> remaining;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "snaps"))
            remaining.push_back(entry.path().filename().string());
        std::sort(remaining.begin(), remaining.end());
        EXPECT_EQ(remaining, c.remaining);
    }
}

TEST(ShowPreview, NeverDeletesLinksOrDirectories)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir / "snaps" / "dir .gif");
    test::writeFile(dir / "empty", "");
    std::filesystem::create_symlink(dir / "empty", dir / "snaps" / "link .gif");
    for (const char* token : {"dir ", "link "}) {
        Declarations run;
        run.snapname = token;
        ShowPreview(run, dir.path(), [](const std::filesystem::path&) { return true; });
        // The callback accepts any path, so only the kind of file in the preview's place decides;
        // snappath still points at 404.gif, although that file is never written here.
        EXPECT_EQ(run.snappath, (dir / "snaps" / "404.gif").string()) << token;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "snaps" / "dir .gif"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "snaps" / "link .gif"));
    EXPECT_TRUE(std::filesystem::exists(dir / "empty"));
}

/*
 * Builds preview paths under a folder's snaps/ and shows either the game's picture or the fallback
 * through a shower the caller gives; the one-folder ShowPreview passes the same folder for both.
 */
#include "core/catalogue/preview.h"

#include "platform/files/file_probe.h"

#include <string>

namespace tarvenor {

std::filesystem::path previewPath(const std::filesystem::path& programDir,
                                  std::string_view snapname)
{
    // The token's trailing blank stays in the name: "ssf2 " gives "snaps/ssf2 .gif".
    return programDir / "snaps" / (std::string(snapname) + ".gif");
}

std::filesystem::path fallbackPreviewPath(const std::filesystem::path& programDir)
{
    return programDir / "snaps" / "404.gif";
}

bool ShowPreview(Declarations& run, const std::filesystem::path& programDir,
                 const PictureShower& show)
{
    return ShowPreview(run, programDir, programDir, show);
}

bool ShowPreview(Declarations& run, const std::filesystem::path& previewDir,
                 const std::filesystem::path& fallbackDir, const PictureShower& show)
{
    const std::filesystem::path preview = previewPath(previewDir, run.snapname);
    // snappath is set before each try, so after a failed fallback it still names the picture tried
    // last.
    run.snappath = preview.string();
    if (probeNonEmptyFile(preview) && show(preview))
        return true;
    const std::filesystem::path fallback = fallbackPreviewPath(fallbackDir);
    run.snappath = fallback.string();
    return show(fallback);
}

} // namespace tarvenor

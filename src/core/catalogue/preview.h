#pragma once

#include "core/catalogue/declarations.h"

#include <filesystem>
#include <functional>
#include <string_view>

namespace tarvenor {

/// The preview picture of a token: snaps/ & token & ".gif", the token's trailing blank kept.
std::filesystem::path previewPath(const std::filesystem::path& programDir,
                                  std::string_view snapname);

/// The picture shown for every game without a preview.
std::filesystem::path fallbackPreviewPath(const std::filesystem::path& programDir);

/// Loads the picture at a path into the preview; false when it cannot be shown.
using PictureShower = std::function<bool(const std::filesystem::path&)>;

/// ShowPreview: shows the preview of snapname, or the fallback when the preview is missing, empty
/// (and then deleted) or undecodable. Sets snappath to the picture shown (or tried last).
/// Returns false when not even the fallback could be shown.
bool ShowPreview(Declarations& run, const std::filesystem::path& programDir,
                 const PictureShower& show);

/// ShowPreview with the previews in previewDir's snaps/ and the fallback in fallbackDir's: a
/// system install keeps its fallback, and the player's own folder the previews.
bool ShowPreview(Declarations& run, const std::filesystem::path& previewDir,
                 const std::filesystem::path& fallbackDir, const PictureShower& show);

} // namespace tarvenor

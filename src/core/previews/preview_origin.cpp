/*
 * Builds the preview's tip from a PreviewOrigin through the player's Wording, with paths shortened
 * by shownPath, and checks whether a picture named without the blank is in the snaps folder.
 */
#include "core/previews/preview_origin.h"

#include "core/catalogue/catalogue.h"
#include "core/previews/snapshot_places.h"

#include <sys/stat.h>

namespace tarvenor {

// lstat succeeds for any entry with that name, a symbolic link included, without following it. An
// empty romsetOf result gives false.
bool pictureWithoutBlank(const std::filesystem::path& ownDir, const std::string& token)
{
    const std::string_view romset = romsetOf(token);
    struct stat st {};
    return !romset.empty() && ::lstat((ownDir / (std::string(romset) + ".gif")).c_str(), &st) == 0;
}

namespace {

/// The line that names snaps/<romset>.gif, kept without the blank; "" when there is none.
std::string withoutBlankLine(const PreviewOrigin& origin, const Wording& say, const char* home)
{
    // Begins with "\n" so that callers append it as a line of its own.
    const std::string romset(romsetOf(origin.token));
    if (!origin.withoutBlank || romset.empty())
        return {};
    return "\n"
           + say(Text::PreviewWithoutBlank,
                 {shownPath(origin.ownDir / (romset + ".gif"), home), origin.token + ".gif"});
}

} // namespace

// Nothing gives "" and Own names the picture shown. Snapshot also says why the player's own
// picture is not used. TestCard leaves the switch to say where a picture would go.
std::string describePreview(const PreviewOrigin& origin, const Wording& say, const char* home)
{
    switch (origin.kind) {
    case PreviewOrigin::Kind::Nothing:
        return {};
    case PreviewOrigin::Kind::Own:
        return say(Text::PreviewOwn, {shownPath(origin.shown, home)});
    case PreviewOrigin::Kind::Snapshot:
        // The snapshot shows where the player's own picture would: they are told why it does not.
        return say(Text::PreviewSnapshot, {shownPath(origin.shown, home)})
               + withoutBlankLine(origin, say, home);
    case PreviewOrigin::Kind::TestCard:
        break;
    }
    const std::string romset(romsetOf(origin.token));
    // Without a romset the test card gets no tip at all.
    if (romset.empty())
        return {};
    // Names the place for the player's own picture, ownDir/<token>.gif with the blank, which is
    // the name the launcher looks for.
    std::string text =
        say(Text::PreviewNone, {shownPath(origin.ownDir / (origin.token + ".gif"), home)})
        + withoutBlankLine(origin, say, home);
    // Only after a search that found a folder: MAME's wording needs just the folder, while another
    // emulator's also names <romset>.png.
    if (origin.searched && !origin.snapshotFolder.empty()) {
        const std::string folder = shownPath(origin.snapshotFolder, home);
        text += "\n"
                + (origin.mame ? say(Text::PreviewNoneMame, {folder})
                               : say(Text::PreviewNoneSnap, {romset + ".png", folder}));
    }
    return text;
}

} // namespace tarvenor

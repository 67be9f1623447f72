#pragma once

#include "core/previews/preview_origin.h"
#include "ui/launcher_context.h"

#include <QObject>
#include <QSize>

#include <memory>

class QImage;
class QLabel;

namespace tarvenor::ui {

/// The picture in Image1 and what its tip says of it. The launcher's own preview, or the test
/// card, shows at once, as it always did; when there is no preview of its own, the player's
/// newest snapshot of the game is looked for away from the window's thread (folders, packs,
/// decoding, all of it), and replaces the test card when it is found. A snapshot pack's
/// directory is read there once and kept, so the window never waits for a disk, a large pack or
/// a mount that does not answer.
class PreviewPane : public QObject {
    Q_OBJECT
public:
    PreviewPane(LauncherContext& context, QLabel* image, QObject* parent);
    /// A search under way is abandoned, not waited for.
    ~PreviewPane() override;

    /// ShowPreview for the chosen game; then, without its own preview, its snapshot.
    void show();

    /// Reads the snapshot packs' directories in the background, so that the first search
    /// finds them ready.
    void prepare();

    /// Says again, in the current language, where the picture came from.
    void retell();

    /// Whether the snapshot of the chosen game is still being looked for.
    bool searching() const { return m_searching; }

signals:
    /// The search for the chosen game's snapshot is done, found or not.
    void settled();

private:
    struct Request;
    struct Found;
    struct Worker;
    void post(bool onlyPrepare);
    void take(const Found& found);

    LauncherContext& m_context;
    QLabel* m_image;
    QSize m_box; ///< Image1's own size in the window: a snapshot is scaled down to fit it
    PreviewOrigin m_origin;
    unsigned m_generation = 0;
    bool m_searching = false;
    std::shared_ptr<Worker> m_worker;
};

} // namespace tarvenor::ui

#pragma once

#include "core/previews/preview_origin.h"
#include "core/previews/snapshot_report.h"
#include "ui/launcher_context.h"

#include <QObject>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

class QByteArray;
class QImage;
class QLabel;
class QSocketNotifier;

namespace tarvenor::ui {

/// The picture in Image1 and what its tip says of it. The launcher's own preview, or the test
/// card, shows at once, as it always did; when there is no preview of its own, the player's
/// newest snapshot of the game replaces the test card once it is found. The player's files
/// (snapshot folders, packs and their kept index, the search for the emulator) are read by the
/// snapshot reader, a program of its own, which hands over each picture's bytes in turn; they
/// are decoded away from the window's thread. A disk, a large pack or a mount that does not
/// answer holds up that program alone, never the window nor the launcher's end.
class PreviewPane : public QObject {
    Q_OBJECT
public:
    /// Decodes a picture's bytes, scaled down to fit a box; null when they show nothing.
    using Decode = std::function<QImage(const QByteArray& bytes, QSize box)>;

    PreviewPane(LauncherContext& context, QLabel* image, QObject* parent);
    /// A reader under way is killed, never waited for.
    ~PreviewPane() override;

    /// ShowPreview for the chosen game; then, without its own preview, its snapshot.
    void show();

    /// No game is chosen: the picture and its tip go, and no search goes on.
    void clear();

    /// Reads the snapshot packs' directories in the background, so that the first search
    /// finds them ready.
    void prepare();

    /// Says again, in the current language, where the picture came from.
    void retell();

    /// The launcher's words as the window keeps them, read once for each language; without
    /// them, the language file is read at each telling.
    void setWording(std::function<const Wording&()> wording) { m_wording = std::move(wording); }

    /// Whether the snapshot of the chosen game is still being looked for.
    bool searching() const { return m_searching; }

    /// How the pictures' bytes are decoded, on the decoding thread; tests hold it there.
    void setDecode(Decode decode);

signals:
    /// The search for the chosen game's snapshot is done, found or not.
    void settled();

private:
    struct Decoded;
    struct Decoder;
    void startReader();
    void readRecords();
    void takeRecords();
    void take(const Decoded& decoded);
    void stopReader();
    void settle(const QImage& picture, const std::filesystem::path& where);

    LauncherContext& m_context;
    QLabel* m_image;
    QSize m_box; ///< Image1's own size in the window: a snapshot is scaled down to fit it
    PreviewOrigin m_origin;
    std::function<const Wording&()> m_wording;
    unsigned m_generation = 0;
    bool m_searching = false;
    pid_t m_reader = -1;                 ///< the snapshot reader for the chosen game
    QSocketNotifier* m_output = nullptr; ///< its records, as they come
    std::string m_records;               ///< what came of them and is not taken yet
    bool m_readerEnded = false;          ///< all its records have come
    std::optional<SnapshotHead> m_head;
    bool m_decoding = false;                     ///< a picture of the chosen game is being decoded
    pid_t m_preparer = -1;                       ///< the reader that reads the packs' directories
    QSocketNotifier* m_preparerOutput = nullptr; ///< its pipe, which ends as it ends
    std::shared_ptr<Decoder> m_decoder;
};

} // namespace tarvenor::ui

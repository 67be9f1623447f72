#include "ui/preview_pane.h"

#include "core/catalogue/preview.h"
#include "core/previews/snapshot_search.h"
#include "platform_qt/picture_loader.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTextDocument>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace tarvenor::ui {
namespace {

// The search thread's niceness: behind the window, ahead of the idle deep check.
constexpr int kNiceness = 10;

// A snapshot is a few hundred kilobytes; a pack's file larger than this is not read.
constexpr std::size_t kLargestPackedPicture = 32u << 20;

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

/// What one search asks: the chosen game, and what decides where its snapshots are.
struct PreviewPane::Request {
    unsigned generation = 0;
    bool onlyPrepare = false;
    std::string token;
    std::filesystem::path programDir;
    std::string path;
    std::optional<std::string> home;
    QSize box;
};

/// What a search found.
struct PreviewPane::Found {
    unsigned generation = 0;
    QImage picture;
    std::filesystem::path where;
    bool mame = false;
    std::filesystem::path snapshotFolder;
    bool withoutBlank = false;
};

/// The thread that searches, one request at a time, only ever the latest. It holds the pack
/// index. The pane lets go of it on its end: a thread stuck in a mount is left behind.
struct PreviewPane::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::optional<Request> next;
    bool stop = false;
    bool busy = false;           ///< a request is being worked on
    PreviewPane* pane = nullptr; ///< null once the pane is gone; read under mutex

    bool newerWaiting()
    {
        const std::lock_guard lock(mutex);
        return next.has_value() || stop;
    }

    static void run(const std::shared_ptr<Worker>& self, const std::filesystem::path& cacheFile)
    {
        // Below the window's thread: reading a large pack must not take the processor from it.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kNiceness);
        SnapshotPackIndex index(cacheFile);
        for (;;) {
            Request request;
            {
                std::unique_lock lock(self->mutex);
                self->wake.wait(lock, [&] { return self->next.has_value() || self->stop; });
                if (self->stop)
                    return;
                request = std::move(*self->next);
                self->next.reset();
                self->busy = true;
            }
            const Found found = self->search(request, index);
            index.store();
            const std::lock_guard lock(self->mutex);
            self->busy = false;
            self->idle.notify_all();
            if (self->pane == nullptr)
                return;
            if (request.onlyPrepare)
                continue;
            // Queued to the pane's thread; a pane gone before it arrives takes its events along.
            QMetaObject::invokeMethod(
                self->pane, [pane = self->pane, found] { pane->take(found); },
                Qt::QueuedConnection);
        }
    }

    Found search(const Request& request, SnapshotPackIndex& index)
    {
        Found found;
        found.generation = request.generation;
        const char* home = request.home ? request.home->c_str() : nullptr;
        // The emulator alone: its ROM folders may be on a mount that never answers.
        const RomPlace place = emulatorFor(request.programDir, request.path.c_str());
        const SnapshotPlaces places = snapshotPlacesFor(place, home);
        found.mame = places.mame;
        if (!places.folders.empty())
            found.snapshotFolder = places.folders.front();
        if (request.onlyPrepare) {
            for (const std::filesystem::path& folder : places.folders) {
                for (const char* extension : {".zip", ".7z"}) {
                    std::filesystem::path pack = folder;
                    pack += extension;
                    index.picturesIn(pack);
                }
            }
            return found;
        }
        found.withoutBlank = pictureWithoutBlank(request.programDir / "snaps", request.token);
        const std::vector<std::string> names = snapshotSetNames(request.token, places.mame);
        for (const SnapshotPicture& candidate : snapshotCandidates(places, names, index)) {
            // The player has chosen another game: this one's answer would be thrown away.
            if (newerWaiting())
                break;
            if (candidate.inPack.empty()) {
                found.picture =
                    loadPictureFitting(QFile::decodeName(candidate.file.c_str()), request.box);
            } else if (const std::optional<std::string> bytes =
                           readPackedSnapshot(candidate, kLargestPackedPicture)) {
                found.picture = decodePictureFitting(
                    QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())), request.box);
            }
            if (!found.picture.isNull()) {
                found.where = candidate.where();
                break;
            }
        }
        return found;
    }
};

PreviewPane::PreviewPane(LauncherContext& context, QLabel* image, QObject* parent)
    : QObject(parent), m_context(context), m_image(image), m_box(image->size())
{}

PreviewPane::~PreviewPane()
{
    if (!m_worker)
        return;
    std::unique_lock lock(m_worker->mutex);
    m_worker->pane = nullptr;
    m_worker->stop = true;
    m_worker->wake.notify_all();
    // A search stops between two pictures; one still decoding is given a moment, so that it
    // does not outlive the program's picture readers. One stuck in a mount is left behind.
    m_worker->idle.wait_for(lock, std::chrono::seconds(1), [&] { return !m_worker->busy; });
}

void PreviewPane::show()
{
    ++m_generation;
    Declarations& run = m_context.run;
    const bool shown =
        ShowPreview(run, m_context.programDir, [this](const std::filesystem::path& path) {
            const QImage picture = loadPicture(QFile::decodeName(path.c_str()));
            if (picture.isNull())
                return false;
            m_image->setPixmap(QPixmap::fromImage(picture));
            m_image->resize(picture.size());
            return true;
        });
    if (!shown) {
        m_image->clear();
        m_image->resize(0, 0);
    }
    m_origin = PreviewOrigin{};
    m_origin.token = run.snapname;
    m_origin.ownDir = m_context.programDir / "snaps";
    const bool own = shown && run.snappath != fallbackPreviewPath(m_context.programDir).string();
    m_origin.kind = own ? PreviewOrigin::Kind::Own : PreviewOrigin::Kind::TestCard;
    m_origin.shown = run.snappath;
    m_searching = !own;
    retell();
    if (own)
        return;
    post(false);
}

void PreviewPane::prepare()
{
    post(true);
}

void PreviewPane::post(bool onlyPrepare)
{
    if (!m_worker) {
        m_worker = std::make_shared<Worker>();
        m_worker->pane = this;
        // Named here: the environment is read on this thread only.
        std::thread([worker = m_worker, cacheFile = snapshotPackIndexFile(true)] {
            Worker::run(worker, cacheFile);
        }).detach();
    }
    Request request;
    request.generation = m_generation;
    request.onlyPrepare = onlyPrepare;
    request.token = m_context.run.snapname;
    request.programDir = m_context.programDir;
    request.path = environment("PATH");
    if (const char* home = std::getenv("HOME"))
        request.home = home;
    request.box = m_box;
    const std::lock_guard lock(m_worker->mutex);
    // A search still waiting is for a game no longer chosen; preparing is done by any search.
    if (!(onlyPrepare && m_worker->next))
        m_worker->next = std::move(request);
    m_worker->wake.notify_all();
}

void PreviewPane::take(const Found& found)
{
    if (found.generation != m_generation || !m_searching)
        return;
    m_searching = false;
    m_origin.searched = true;
    m_origin.mame = found.mame;
    m_origin.snapshotFolder = found.snapshotFolder;
    m_origin.withoutBlank = found.withoutBlank;
    if (!found.picture.isNull()) {
        m_image->setPixmap(QPixmap::fromImage(found.picture));
        m_image->resize(found.picture.size());
        m_origin.kind = PreviewOrigin::Kind::Snapshot;
        m_origin.shown = found.where;
    }
    retell();
    emit settled();
}

void PreviewPane::retell()
{
    const std::string home = environment("HOME");
    const std::string text =
        describePreview(m_origin, Wording::read(m_context.languages, m_context.run.langfilename),
                        home.empty() ? nullptr : home.c_str());
    const QString plain = QString::fromStdString(text);
    m_image->setAccessibleDescription(plain);
    // Plain text, one line each, as the game list's tips; escaped where Qt would take paths or
    // the language file's words as markup.
    m_image->setToolTip(
        Qt::mightBeRichText(plain) ? Qt::convertFromPlainText(plain, Qt::WhiteSpaceNormal) : plain);
}

} // namespace tarvenor::ui

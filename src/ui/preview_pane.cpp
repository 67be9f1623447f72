#include "ui/preview_pane.h"

#include "core/catalogue/preview.h"
#include "core/roms/field_codec.h"
// A seam the pane takes from the platform directly: the snapshot reader is a program of its
// own, and starting it is an operating-system service the event loop waits on.
#include "platform/processes/helper_process.h"
#include "platform_qt/picture_loader.h"
#include "ui/helper_reaping.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSocketNotifier>
#include <QTextDocument>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tarvenor::ui {
namespace {

// The decoding thread's niceness: behind the window, ahead of the idle deep check.
constexpr int kNiceness = 10;

// One record and what may follow it in the pipe: the reader is not read further while this
// much waits, so that a reader gone wrong cannot fill the launcher's memory.
constexpr std::size_t kMostWaitingBytes = kLargestSnapshot + (1u << 20);

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

/// A picture's bytes decoded, for the search it was asked for.
struct PreviewPane::Decoded {
    unsigned generation = 0;
    QImage picture;
    std::filesystem::path where;
};

/// The thread that decodes the pictures' bytes, in the order they come. Bytes in memory always
/// decode to an end; the pane lets go of it on its end, and it ends after the picture at hand.
struct PreviewPane::Decoder {
    struct Job {
        unsigned generation = 0;
        QByteArray bytes;
        std::filesystem::path where;
        QSize box;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Job> jobs;
    bool stop = false;
    bool busy = false;           ///< a picture is being decoded
    PreviewPane* pane = nullptr; ///< null once the pane is gone; read under mutex
    Decode decode = decodePictureFitting;

    static void run(const std::shared_ptr<Decoder>& self)
    {
        // Below the window's thread: a large picture must not take the processor from it.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kNiceness);
        for (;;) {
            Job job;
            Decode decode;
            {
                std::unique_lock lock(self->mutex);
                self->wake.wait(lock, [&] { return !self->jobs.empty() || self->stop; });
                if (self->stop)
                    return;
                job = std::move(self->jobs.front());
                self->jobs.pop_front();
                decode = self->decode;
                self->busy = true;
            }
            Decoded decoded{job.generation, decode(job.bytes, job.box), std::move(job.where)};
            const std::lock_guard lock(self->mutex);
            self->busy = false;
            self->idle.notify_all();
            if (self->pane == nullptr)
                return;
            // Queued to the pane's thread; a pane gone before it arrives takes its events along.
            QMetaObject::invokeMethod(
                self->pane, [pane = self->pane, decoded] { pane->take(decoded); },
                Qt::QueuedConnection);
        }
    }
};

PreviewPane::PreviewPane(LauncherContext& context, QLabel* image, QObject* parent)
    : QObject(parent), m_context(context), m_image(image), m_box(image->size()),
      m_decoder(std::make_shared<Decoder>())
{
    m_decoder->pane = this;
    std::thread([decoder = m_decoder] { Decoder::run(decoder); }).detach();
}

PreviewPane::~PreviewPane()
{
    // The readers are killed and left: one stuck in a mount ends when the mount answers, or
    // with the launcher.
    stopReader();
    stopHelper(this, m_preparerOutput, m_preparer);
    std::unique_lock lock(m_decoder->mutex);
    m_decoder->pane = nullptr;
    m_decoder->stop = true;
    m_decoder->wake.notify_all();
    // A picture still decoding is given a moment, so that the decoding does not outlive the
    // program's picture readers.
    m_decoder->idle.wait_for(lock, std::chrono::seconds(1), [&] { return !m_decoder->busy; });
}

void PreviewPane::setDecode(Decode decode)
{
    const std::lock_guard lock(m_decoder->mutex);
    m_decoder->decode = std::move(decode);
}

void PreviewPane::show()
{
    ++m_generation;
    stopReader();
    Declarations& run = m_context.run;
    const bool shown = ShowPreview(run, m_context.programDir, m_context.installedDir,
                                   [this](const std::filesystem::path& path) {
                                       const QImage picture =
                                           loadPicture(QFile::decodeName(path.c_str()));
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
    const bool own = shown && run.snappath != fallbackPreviewPath(m_context.installedDir).string();
    m_origin.kind = own ? PreviewOrigin::Kind::Own : PreviewOrigin::Kind::TestCard;
    m_origin.shown = run.snappath;
    m_searching = !own;
    retell();
    if (own)
        return;
    startReader();
}

void PreviewPane::clear()
{
    ++m_generation;
    stopReader();
    m_searching = false;
    m_origin = PreviewOrigin{};
    m_image->clear();
    m_image->resize(0, 0);
    m_image->setToolTip(QString());
    m_image->setAccessibleDescription(QString());
}

void PreviewPane::prepare()
{
    if (m_preparerOutput)
        return;
    const HelperProcess helper =
        startHelper(m_context.snapshotReader,
                    {std::string(kSnapshotReaderName), "--prepare", m_context.programDir.native()});
    if (helper.pid < 0)
        return; // the first search reads the packs itself
    // It writes nothing: the end of its pipe is its own end.
    m_preparer = helper.pid;
    m_preparerOutput = new QSocketNotifier(helper.output, QSocketNotifier::Read, this);
    connect(m_preparerOutput, &QSocketNotifier::activated, this,
            [this] { stopHelper(this, m_preparerOutput, m_preparer); });
}

void PreviewPane::startReader()
{
    m_records.clear();
    m_readerEnded = false;
    m_head.reset();
    m_decoding = false;
    const HelperProcess helper = startHelper(
        m_context.snapshotReader,
        {std::string(kSnapshotReaderName), m_context.programDir.native(), m_context.run.snapname});
    if (helper.pid < 0) {
        std::fprintf(stderr, "tarvenor: cannot look for snapshots: %s: %s\n",
                     m_context.snapshotReader.c_str(), std::strerror(errno));
        m_readerEnded = true;
        takeRecords();
        return;
    }
    m_reader = helper.pid;
    m_output = new QSocketNotifier(helper.output, QSocketNotifier::Read, this);
    connect(m_output, &QSocketNotifier::activated, this, [this] { readRecords(); });
}

void PreviewPane::readRecords()
{
    char buffer[65536];
    while (m_output) {
        if (m_records.size() >= kMostWaitingBytes) {
            // Read on once what waits is taken.
            m_output->setEnabled(false);
            break;
        }
        const ssize_t n = ::read(static_cast<int>(m_output->socket()), buffer, sizeof buffer);
        if (n > 0) {
            m_records.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // The end of its records, or a failure.
        stopReader();
        m_readerEnded = true;
    }
    takeRecords();
}

void PreviewPane::takeRecords()
{
    // One picture at a time: the next is decoded only when the one before shows nothing.
    while (m_searching && !m_decoding) {
        FieldTaken taken = takeField(m_records);
        std::optional<SnapshotRecord> record;
        if (taken.complete)
            record = decodeSnapshotRecord(taken.field);
        if (taken.failed || (taken.complete && !record)
            || (!taken.complete && m_records.size() >= kMostWaitingBytes)) {
            // No records as the reader writes them: what came is all there will be.
            stopReader();
            m_records.clear();
            m_readerEnded = true;
            continue;
        }
        if (!taken.complete) {
            if (m_readerEnded) {
                settle(QImage(), {});
            } else if (m_output) {
                m_output->setEnabled(true);
            }
            return;
        }
        if (const auto* head = std::get_if<SnapshotHead>(&*record)) {
            m_head = *head;
            continue;
        }
        auto& picture = std::get<SnapshotBytes>(*record);
        m_decoding = true;
        const std::lock_guard lock(m_decoder->mutex);
        m_decoder->jobs.push_back(
            {m_generation,
             QByteArray(picture.bytes.data(), static_cast<qsizetype>(picture.bytes.size())),
             std::move(picture.where), m_box});
        m_decoder->wake.notify_all();
    }
}

void PreviewPane::take(const Decoded& decoded)
{
    // A picture of a game chosen before: the player has moved on.
    if (decoded.generation != m_generation || !m_searching)
        return;
    m_decoding = false;
    if (decoded.picture.isNull()) {
        takeRecords();
        return;
    }
    // The picture is found: the reader is not needed any longer.
    stopReader();
    m_records.clear();
    settle(decoded.picture, decoded.where);
}

void PreviewPane::stopReader()
{
    stopHelper(this, m_output, m_reader);
}

void PreviewPane::settle(const QImage& picture, const std::filesystem::path& where)
{
    m_searching = false;
    if (m_head) {
        m_origin.searched = true;
        m_origin.mame = m_head->mame;
        m_origin.snapshotFolder = m_head->snapshotFolder;
        m_origin.withoutBlank = m_head->withoutBlank;
    }
    if (!picture.isNull()) {
        m_image->setPixmap(QPixmap::fromImage(picture));
        m_image->resize(picture.size());
        m_origin.kind = PreviewOrigin::Kind::Snapshot;
        m_origin.shown = where;
    }
    retell();
    emit settled();
}

void PreviewPane::retell()
{
    const std::string home = environment("HOME");
    const std::string text = describePreview(
        m_origin,
        m_wording ? m_wording() : Wording::read(m_context.languages, m_context.run.langfilename),
        home.empty() ? nullptr : home.c_str());
    const QString plain = QString::fromStdString(text);
    m_image->setAccessibleDescription(plain);
    // Plain text, one line each, as the game list's tips; escaped where Qt would take paths or
    // the language file's words as markup.
    m_image->setToolTip(
        Qt::mightBeRichText(plain) ? Qt::convertFromPlainText(plain, Qt::WhiteSpaceNormal) : plain);
}

} // namespace tarvenor::ui

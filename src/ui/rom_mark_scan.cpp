#include "ui/rom_mark_scan.h"

#include "core/roms/rom_places.h"
// A seam the scan takes from the platform directly: the scanner is a program of its own, and
// starting it and collecting its end are operating-system services the event loop waits on.
#include "platform/processes/helper_process.h"
#include "ui/helper_reaping.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace tarvenor::ui {
namespace {

// Far beyond a real report (101 marks and their archives' paths).
constexpr std::size_t kMostReportBytes = 16 * 1024 * 1024;

// Sets are copied in a file at a time, and a save touches its folder more than once: changes
// that come close together start one scan.
constexpr int kSettleMs = 250;

// A scanner stuck in a dying disk outlives SIGKILL, and one started after it sticks at the same
// spot: while this many that were ended have not gone yet, no other starts.
constexpr int kMostUnended = 2;

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

RomMarkScan::RomMarkScan(std::filesystem::path programDir, std::filesystem::path scanner,
                         std::string langfilename, QObject* parent, ScannerTiming timing)
    : QObject(parent), m_programDir(std::move(programDir)), m_langfilename(std::move(langfilename)),
      m_keeper(timing), m_scanner(std::move(scanner))
{
    m_watcher = new QFileSystemWatcher(this);
    m_rescan = new QTimer(this);
    m_rescan->setSingleShot(true);
    m_rescan->setInterval(kSettleMs);
    connect(m_rescan, &QTimer::timeout, this, [this] { refresh(); });
    m_recheck = new QTimer(this);
    m_recheck->setSingleShot(true);
    m_recheck->setInterval(kSettleMs);
    connect(m_recheck, &QTimer::timeout, this, [this] { recheckPlace(); });
    // Inside roms, and in an archive being copied, every change counts. In the folders where
    // the emulator may be found, only a change of the emulator file or of roms itself does: the
    // launcher's log and settings change there at every Run.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
        (m_rescanFolders.contains(path) ? m_rescan : m_recheck)->start();
    });
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_rescan, qOverload<>(&QTimer::start));
    // A scanner that has said nothing for a while is looked at a few times within its patience.
    m_lifeCheck = new QTimer(this);
    m_lifeCheck->setInterval(std::max(timing.patienceMs / 6, 10));
    connect(m_lifeCheck, &QTimer::timeout, this, [this] { checkLife(); });
    m_restart = new QTimer(this);
    m_restart->setSingleShot(true);
    connect(m_restart, &QTimer::timeout, this, [this] { goOn(); });
    // Watched from the start: an emulator put in place, or a set copied in before the first
    // report (or after a scanner that never gave one), starts a scan.
    watch();
}

void RomMarkScan::setLanguage(std::string langfilename)
{
    if (langfilename == m_langfilename)
        return;
    m_langfilename = std::move(langfilename);
    refresh();
}

void RomMarkScan::refresh()
{
    start(false);
}

void RomMarkScan::recheckPlace()
{
    start(true);
}

void RomMarkScan::setGameRunning(bool running)
{
    if (running == std::exchange(m_gameRunning, running))
        return;
    if (m_deep && m_helper > 0) {
        ::kill(m_helper, running ? SIGSTOP : SIGCONT);
        // Held by the launcher, it was not stuck: its patience starts again.
        m_keeper.heard(nowMs());
    } else if (!running && !m_running && m_deepDue && !m_restart->isActive())
        startDeepCheck();
}

void RomMarkScan::start(bool onlyIfPlaceChanged)
{
    if (m_running && m_deep) {
        // What it has read through is kept in the cache, but the marks it last wrote may not
        // have been heard: a whole scan tells them, and the deep check goes on after it.
        stopHelper();
        m_running = false;
        onlyIfPlaceChanged = false;
    }
    if (m_running) {
        (onlyIfPlaceChanged ? m_recheckAgain : m_scanAgain) = true;
        return;
    }
    // A change does not wait for a scanner due to start again: it may be what mends it.
    m_restart->stop();
    if (m_unended >= kMostUnended) {
        // Started once one of those ended is gone.
        (onlyIfPlaceChanged ? m_recheckAgain : m_scanAgain) = true;
        return;
    }
    if (std::exchange(m_scanAgain, false))
        onlyIfPlaceChanged = false;
    // Archives are read by a program of their own: a slow disk or a large folder never holds
    // the window, and a mount that never answers holds that program alone, never the launcher's
    // end (a thread stuck in such a mount would keep the launcher's process from ending).
    std::vector<std::string> args = {m_programDir.native(), m_langfilename};
    if (onlyIfPlaceChanged)
        args.push_back(m_placePrint);
    if (!startHelperWith(false, std::move(args)))
        emit marksReady(std::nullopt); // no marks, and the titles' other notes still shown
}

void RomMarkScan::startDeepCheck()
{
    if (m_unended >= kMostUnended)
        return; // still due, started once one of those ended is gone
    m_deepDue = false;
    startHelperWith(true, {m_programDir.native(), m_langfilename});
}

bool RomMarkScan::startHelperWith(bool deep, std::vector<std::string> rest)
{
    std::vector<std::string> args = {std::string(kRomScannerName)};
    if (deep)
        args.emplace_back("--deep");
    for (const LeftOutPlace& place : m_keeper.leftOut())
        args.insert(args.end(), {"--leave-out", place.where.native(), place.print});
    args.insert(args.end(), rest.begin(), rest.end());
    m_deep = deep;
    const HelperProcess helper = startHelper(m_scanner, std::move(args));
    if (helper.pid < 0) {
        std::fprintf(stderr, "tarvenor: cannot look at the ROM sets: %s: %s\n", m_scanner.c_str(),
                     std::strerror(errno));
        return false;
    }
    m_running = true;
    m_helper = helper.pid;
    m_report.clear();
    m_doneHeard = false;
    m_keeper.started(nowMs());
    m_lifeCheck->start();
    m_output = new QSocketNotifier(helper.output, QSocketNotifier::Read, this);
    connect(m_output, &QSocketNotifier::activated, this, [this] { readReport(); });
    return true;
}

void RomMarkScan::readReport()
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(m_output->socket()), buffer, sizeof buffer);
        if (n > 0) {
            // Far beyond any real report: a scanner gone wrong cannot fill the launcher's memory.
            if (m_report.size() + static_cast<std::size_t>(n) > kMostReportBytes)
                break;
            m_report.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!takeReports())
                break;
            return;
        }
        break; // the end of the reports, or a failure
    }
    takeReports();
    stopHelper();
    m_report.clear();
    finished(m_doneHeard);
}

bool RomMarkScan::takeReports()
{
    // Each report holds every title's marks: of those that came together, the latest tells all,
    // and the window shows it once.
    std::optional<RomScan> latest;
    bool whole = true;
    for (;;) {
        FrameTaken taken = takeRomScanFrame(m_report);
        if (taken.failed)
            whole = false;
        if (taken.failed || !taken.complete)
            break;
        m_keeper.heard(nowMs());
        if (taken.scan) {
            m_keeper.reported();
            if (taken.scan->scanned)
                latest = std::move(taken.scan);
        } else if (taken.progress) {
            const ScanProgress& progress = *taken.progress;
            switch (progress.kind) {
            case ScanProgress::Kind::Place:
                if (progress.place.print != m_place.print) {
                    m_place = progress.place;
                    watch();
                }
                break;
            case ScanProgress::Kind::Opening:
                m_keeper.opening(progress.where, progress.print);
                break;
            case ScanProgress::Kind::Done:
                m_doneHeard = true;
                m_keeper.done();
                break;
            }
        }
    }
    if (latest)
        take(*latest);
    return whole;
}

void RomMarkScan::stopHelper()
{
    // The scanner has written its last, or is stuck: either way it is not waited for here. One
    // still running is asked to end and reaped later.
    const bool unended = ui::stopHelper(this, m_output, m_helper, [this] {
        --m_unended;
        if (!m_restart->isActive())
            goOn();
    });
    if (unended)
        ++m_unended;
}

void RomMarkScan::take(const RomScan& scan)
{
    if (!scan.scanned)
        return;
    m_placePrint = scan.place.print;
    if (!m_deep)
        m_deepDue = scan.notReadThrough > 0;
    emit marksReady(scan.marks);
    // The deep check reads the place that the scan before it watched: its marks after each
    // archive leave the watches as they stand. Setting them up again costs the window a few ms
    // for each folder of many files.
    std::vector<std::filesystem::path> sources =
        scan.marks ? scan.marks->sources : std::vector<std::filesystem::path>{};
    const bool watchedAlready =
        m_deep && scan.marks && scan.place.print == m_place.print && sources == m_sources;
    m_place = scan.place;
    m_sources = std::move(sources);
    if (!watchedAlready)
        watch();
}

void RomMarkScan::finished(bool well)
{
    m_running = false;
    m_lifeCheck->stop();
    const bool deep = std::exchange(m_deep, false);
    if (!well) {
        // Killed, out of memory, or stuck: the same look is started again after a wait, and
        // the place it was at counts against that place.
        (deep ? m_deepDue : m_scanAgain) = true;
        const int wait = m_keeper.failed();
        std::fprintf(stderr,
                     "tarvenor: the ROM scanner ended before it was done; it starts again in %d "
                     "ms\n",
                     wait);
        m_restart->start(wait);
        return;
    }
    goOn();
}

void RomMarkScan::goOn()
{
    if (m_running)
        return;
    if (m_scanAgain)
        refresh();
    else if (std::exchange(m_recheckAgain, false))
        recheckPlace();
    else if (m_deepDue && !m_gameRunning)
        startDeepCheck();
}

void RomMarkScan::checkLife()
{
    // The deep check held for a game is not stuck.
    if (!m_running || m_helper <= 0 || (m_deep && m_gameRunning))
        return;
    const HelperActivity activity = helperActivity(m_helper);
    if (!m_keeper.stuck(nowMs(), {activity.runnable, activity.work}))
        return;
    std::fprintf(stderr, "tarvenor: the ROM scanner shows no sign of work; it is ended\n");
    stopHelper();
    m_report.clear();
    finished(false);
}

RomMarkScan::~RomMarkScan()
{
    // A scanner still reading is left to end by itself, if ever: the launcher does not wait.
    if (m_output) {
        ::close(static_cast<int>(m_output->socket()));
        ::kill(m_helper, SIGKILL);
    }
}

void RomMarkScan::watch()
{
    const RomPlace& place = m_place;
    // Watched: every folder where the emulator may be found (it may come, go or change kind,
    // and roms may be made or removed beside it), the ROM folders themselves (a set copied in or
    // taken out) and the folders that hold them, the mame.ini that names them, and each archive
    // read (a copy that was still being written).
    QStringList paths;
    for (const std::filesystem::path& search :
         emulatorSearchFolders(m_programDir, ::getenv("PATH")))
        paths << QFile::decodeName(search.c_str());
    m_rescanFolders.clear();
    for (const std::filesystem::path& folder : place.folders) {
        m_rescanFolders << QFile::decodeName(folder.c_str());
        paths << m_rescanFolders.back() << QFile::decodeName(folder.parent_path().c_str());
    }
    if (!place.mameIni.empty())
        paths << QFile::decodeName(place.mameIni.c_str())
              << QFile::decodeName(place.mameIni.parent_path().c_str());
    // A set kept as a folder is one of them: a file put in or taken out changes the marks.
    for (const std::filesystem::path& source : m_sources) {
        m_rescanFolders << QFile::decodeName(source.c_str());
        paths << m_rescanFolders.back();
    }
    paths.removeDuplicates();
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    for (const QString& path : paths) {
        if (QFileInfo::exists(path))
            m_watcher->addPath(path);
    }
}

} // namespace tarvenor::ui

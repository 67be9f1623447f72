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

} // namespace

RomMarkScan::RomMarkScan(std::filesystem::path programDir, std::filesystem::path scanner,
                         std::string langfilename, QObject* parent)
    : QObject(parent), m_programDir(std::move(programDir)), m_langfilename(std::move(langfilename)),
      m_scanner(std::move(scanner))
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
    if (m_deep && m_helper > 0)
        ::kill(m_helper, running ? SIGSTOP : SIGCONT);
    else if (!running && !m_running && m_deepDue)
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
    // Archives are read by a program of their own: a slow disk or a large folder never holds
    // the window, and a mount that never answers holds that program alone, never the launcher's
    // end (a thread stuck in such a mount would keep the launcher's process from ending).
    std::vector<std::string> args = {std::string(kRomScannerName), m_programDir.native(),
                                     m_langfilename};
    if (onlyIfPlaceChanged)
        args.push_back(m_placePrint);
    m_deep = false;
    if (!startHelperWith(std::move(args)))
        emit marksReady(std::nullopt); // no marks, and the titles' other notes still shown
}

void RomMarkScan::startDeepCheck()
{
    m_deep = true;
    m_deepDue = false;
    startHelperWith(
        {std::string(kRomScannerName), "--deep", m_programDir.native(), m_langfilename});
}

bool RomMarkScan::startHelperWith(std::vector<std::string> args)
{
    const HelperProcess helper = startHelper(m_scanner, std::move(args));
    if (helper.pid < 0) {
        std::fprintf(stderr, "tarvenor: cannot look at the ROM sets: %s: %s\n", m_scanner.c_str(),
                     std::strerror(errno));
        return false;
    }
    m_running = true;
    m_helper = helper.pid;
    m_report.clear();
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
    finished();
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
        if (taken.scan && taken.scan->scanned)
            latest = std::move(taken.scan);
    }
    if (latest)
        take(*latest);
    return whole;
}

void RomMarkScan::stopHelper()
{
    // The scanner has written its last, or is stuck: either way it is not waited for here. One
    // still running is asked to end and reaped later.
    ui::stopHelper(this, m_output, m_helper);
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
    if (!m_deep || scan.place.print != m_watchedPrint || !scan.marks
        || scan.marks->sources != m_watchedSources)
        watch(scan.place, scan.marks);
}

void RomMarkScan::finished()
{
    m_running = false;
    const bool deep = std::exchange(m_deep, false);
    if (std::exchange(m_scanAgain, false))
        refresh();
    else if (std::exchange(m_recheckAgain, false))
        recheckPlace();
    else if (!deep && m_deepDue && !m_gameRunning)
        startDeepCheck();
}

RomMarkScan::~RomMarkScan()
{
    // A scanner still reading is left to end by itself, if ever: the launcher does not wait.
    if (m_output) {
        ::close(static_cast<int>(m_output->socket()));
        ::kill(m_helper, SIGKILL);
    }
}

void RomMarkScan::watch(const RomPlace& place, const std::optional<RomMarks>& marks)
{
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
    for (const std::filesystem::path& source :
         marks ? marks->sources : std::vector<std::filesystem::path>{}) {
        m_rescanFolders << QFile::decodeName(source.c_str());
        paths << m_rescanFolders.back();
    }
    paths.removeDuplicates();
    m_watchedPrint = place.print;
    m_watchedSources = marks ? marks->sources : std::vector<std::filesystem::path>{};
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    for (const QString& path : paths) {
        if (QFileInfo::exists(path))
            m_watcher->addPath(path);
    }
}

} // namespace tarvenor::ui

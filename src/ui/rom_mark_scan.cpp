#include "ui/rom_mark_scan.h"

#include "core/language_file.h"
#include "core/player_texts.h"
#include "platform/processes/program_search.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdlib>
#include <utility>

namespace tarvenor::ui {
namespace {

/// What a scan found; marks only when it read the archives.
struct ScanResult {
    RomPlace place;
    bool scanned = false;
    std::optional<RomMarks> marks;
};

// Sets are copied in a file at a time, and a save touches its folder more than once: changes
// that come close together start one scan.
constexpr int kSettleMs = 250;

} // namespace

RomMarkScan::RomMarkScan(std::filesystem::path programDir, std::string langfilename,
                         QObject* parent)
    : QObject(parent), m_programDir(std::move(programDir)), m_langfilename(std::move(langfilename))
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
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString& path) { (path == m_roms ? m_rescan : m_recheck)->start(); });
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

void RomMarkScan::start(bool onlyIfPlaceChanged)
{
    if (m_running) {
        (onlyIfPlaceChanged ? m_recheckAgain : m_scanAgain) = true;
        return;
    }
    m_running = true;
    // Archives are read on a thread of Qt's pool: a slow disk or a large folder never holds the
    // window. The result comes back to this thread through the watcher.
    auto* scan = new QFutureWatcher<ScanResult>(this);
    connect(scan, &QFutureWatcherBase::finished, this, [this, scan] {
        const ScanResult result = scan->result();
        scan->deleteLater();
        m_running = false;
        if (result.scanned) {
            m_placePrint = result.place.print;
            emit marksReady(result.marks);
            watch(result.place.roms, result.marks);
        }
        if (std::exchange(m_scanAgain, false))
            refresh();
        else if (std::exchange(m_recheckAgain, false))
            recheckPlace();
    });
    scan->setFuture(QtConcurrent::run([programDir = m_programDir, lang = m_langfilename,
                                       lastPrint = m_placePrint, onlyIfPlaceChanged] {
        ScanResult result;
        result.place = romPlaceFor(programDir, ::getenv("PATH"));
        if (onlyIfPlaceChanged && result.place.print == lastPrint)
            return result;
        result.scanned = true;
        result.marks = markGames(result.place.roms, Wording::read(LanguageFiles(programDir), lang));
        return result;
    }));
}

void RomMarkScan::watch(const std::filesystem::path& roms, const std::optional<RomMarks>& marks)
{
    // Watched: every folder where the emulator may be found (it may come, go or change kind,
    // and roms may be made or removed beside it), roms itself (a set copied in or taken out),
    // and each archive read (a copy that was still being written).
    QStringList paths;
    for (const std::filesystem::path& place : programSearchPlaces(m_programDir, ::getenv("PATH")))
        paths << QFile::decodeName(place.c_str());
    m_roms = roms.empty() ? QString() : QFile::decodeName(roms.c_str());
    if (!m_roms.isEmpty()) {
        paths << m_roms << QFile::decodeName(roms.parent_path().c_str());
        for (const std::filesystem::path& source :
             marks ? marks->sources : std::vector<std::filesystem::path>{})
            paths << QFile::decodeName(source.c_str());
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

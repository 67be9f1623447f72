#include "ui/rom_mark_scan.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdlib>
#include <utility>

namespace tarvenor::ui {

RomMarkScan::RomMarkScan(std::filesystem::path programDir, QObject* parent)
    : QObject(parent), m_programDir(std::move(programDir))
{}

void RomMarkScan::refresh()
{
    if (m_running) {
        m_again = true;
        return;
    }
    m_running = true;
    // Archives are read on a thread of Qt's pool: a slow disk or a large folder never holds the
    // window. The result comes back to this thread through the watcher.
    auto* scan =
        new QFutureWatcher<std::pair<std::filesystem::path, std::optional<RomMarks>>>(this);
    connect(scan, &QFutureWatcherBase::finished, this, [this, scan] {
        const auto& [roms, marks] = scan->result();
        emit marksReady(marks);
        watch(roms, marks);
        scan->deleteLater();
        m_running = false;
        if (std::exchange(m_again, false))
            refresh();
    });
    scan->setFuture(QtConcurrent::run([programDir = m_programDir] {
        const std::filesystem::path roms = romFolderFor(programDir, ::getenv("PATH"));
        return std::pair{roms, markGames(roms)};
    }));
}

void RomMarkScan::watch(const std::filesystem::path& roms, const std::optional<RomMarks>& marks)
{
    // Watched: the roms folder (a set copied in or taken out), the folder above it (roms made or
    // removed), and each archive read (a copy that was still being written).
    if (m_watcher == nullptr) {
        m_watcher = new QFileSystemWatcher(this);
        m_rescan = new QTimer(this);
        m_rescan->setSingleShot(true);
        m_rescan->setInterval(250);
        connect(m_rescan, &QTimer::timeout, this, [this] { refresh(); });
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_rescan,
                qOverload<>(&QTimer::start));
        connect(m_watcher, &QFileSystemWatcher::fileChanged, m_rescan, qOverload<>(&QTimer::start));
    }
    QStringList paths;
    if (!roms.empty()) {
        paths << QFile::decodeName(roms.c_str()) << QFile::decodeName(roms.parent_path().c_str());
        for (const std::filesystem::path& source :
             marks ? marks->sources : std::vector<std::filesystem::path>{})
            paths << QFile::decodeName(source.c_str());
    }
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    for (const QString& path : paths) {
        if (QFileInfo::exists(path))
            m_watcher->addPath(path);
    }
}

} // namespace tarvenor::ui

#pragma once

#include "core/rom_marks.h"

#include <QObject>

#include <filesystem>
#include <optional>

class QFileSystemWatcher;
class QTimer;

namespace tarvenor::ui {

/// Works out, away from the window's thread, which games' ROM sets are in the roms folder beside
/// the emulator that Run would start, and again whenever that folder changes. The marks come
/// back on the window's thread through marksReady.
class RomMarkScan : public QObject {
    Q_OBJECT
public:
    RomMarkScan(std::filesystem::path programDir, QObject* parent);

    /// Scans now, or once more as soon as a scan under way is done.
    void refresh();

signals:
    /// The marks of the latest scan; nothing when no roms folder or none of the sets is there.
    void marksReady(const std::optional<tarvenor::RomMarks>& marks);

private:
    void watch(const std::filesystem::path& roms, const std::optional<RomMarks>& marks);

    std::filesystem::path m_programDir;
    bool m_running = false;
    bool m_again = false;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_rescan = nullptr;
};

} // namespace tarvenor::ui

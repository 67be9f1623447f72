#pragma once

#include "core/rom_marks.h"
#include "core/rom_scan_report.h"

#include <QObject>

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

class QFileSystemWatcher;
class QSocketNotifier;
class QTimer;

namespace tarvenor::ui {

/// Works out, away from the window's thread, which games' ROM sets are in the roms folder beside
/// the emulator that Run would start, and again whenever that changes: a set copied into roms or
/// taken out, roms made or removed, an emulator file that comes, goes or changes kind. The
/// launcher's own files beside the emulator (its log, its settings) never start a scan of the
/// archives. The marks come back on the window's thread through marksReady.
class RomMarkScan : public QObject {
    Q_OBJECT
public:
    /// Scans with the program scanner (tarvenor-rom-scan) for the launcher in programDir.
    RomMarkScan(std::filesystem::path programDir, std::filesystem::path scanner,
                std::string langfilename, QObject* parent);
    /// A scan under way is abandoned, not waited for.
    ~RomMarkScan() override;

    /// Scans now, or once more as soon as a scan under way is done.
    void refresh();

    /// The language of the marks' words; they are made again in it.
    void setLanguage(std::string langfilename);

signals:
    /// The marks of the latest scan; nothing when no roms folder or none of the sets is there.
    void marksReady(const std::optional<tarvenor::RomMarks>& marks);

private:
    /// Asks again where the marks come from, and scans only if that changed.
    void recheckPlace();
    void start(bool onlyIfPlaceChanged);
    void watch(const std::filesystem::path& roms, const std::optional<RomMarks>& marks);
    void readReport();
    void stopHelper();
    void reapLater(pid_t helper, int afterMs);
    void finished(const std::optional<RomScan>& scan);

    std::filesystem::path m_programDir;
    std::string m_langfilename;
    std::string m_placePrint; ///< where the last scan's marks came from
    bool m_running = false;
    bool m_scanAgain = false;
    bool m_recheckAgain = false;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_rescan = nullptr;
    QTimer* m_recheck = nullptr;
    QString m_roms; ///< the watched roms folder; "" for none
    std::filesystem::path m_scanner;
    pid_t m_helper = -1;                 ///< the scanner under way
    QSocketNotifier* m_output = nullptr; ///< its report, as it comes
    std::string m_report;
};

} // namespace tarvenor::ui

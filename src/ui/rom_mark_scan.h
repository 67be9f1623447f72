#pragma once

#include "core/roms/rom_marks.h"
#include "core/roms/rom_scan_report.h"
#include "core/roms/scanner_keeper.h"

#include <QObject>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class QFileSystemWatcher;
class QSocketNotifier;
class QTimer;

namespace tarvenor::ui {

/// Works out, away from the window's thread, which games' ROM sets are in the roms folder beside
/// the emulator that Run would start, and again whenever that changes: a set copied into roms or
/// taken out, roms made or removed, an emulator file that comes, goes or changes kind. The
/// launcher's own files beside the emulator (its log, its settings) never start a scan of the
/// archives. The marks come back on the window's thread through marksReady.
///
/// Once the marks are up, the deep check reads the sets' data through in the scanner, at idle
/// priority, and the marks come again after each archive. It is held while a game runs, and
/// stopped (to go on at the next start) when the launcher closes.
///
/// The folders are watched from the start, and the ROM folders as soon as the scanner says which
/// they are. A scanner that ends without its last word (killed, out of memory) or is stuck
/// (stopped, or no sign of work for a long time) is ended and started again after a wait that
/// grows while it gets nowhere; a place that ended it twice is left out and named in its
/// title's mark. While two that were ended have not gone yet (stuck in a dying disk, SIGKILL
/// cannot end them), no other is started until one of them has.
class RomMarkScan : public QObject {
    Q_OBJECT
public:
    /// Scans with the program scanner (tarvenor-rom-scan) for the launcher in programDir.
    RomMarkScan(std::filesystem::path programDir, std::filesystem::path scanner,
                std::string langfilename, QObject* parent, ScannerTiming timing = {});
    /// A scan under way is abandoned, not waited for.
    ~RomMarkScan() override;

    /// Scans now, or once more as soon as a scan under way is done.
    void refresh();

    /// The language of the marks' words; they are made again in it.
    void setLanguage(std::string langfilename);

    /// While a game runs, the deep check waits: the game has the processor and the disk.
    void setGameRunning(bool running);

signals:
    /// The marks of the latest scan; nothing when no roms folder or none of the sets is there.
    void marksReady(const std::optional<tarvenor::RomMarks>& marks);

private:
    /// Asks again where the marks come from, and scans only if that changed.
    void recheckPlace();
    void start(bool onlyIfPlaceChanged);
    void startDeepCheck();
    bool startHelperWith(bool deep, std::vector<std::string> args);
    /// Watches the emulator's folders, and those of m_place and m_sources.
    void watch();
    void readReport();
    /// Takes the whole reports that have come; false when what came is no report.
    bool takeReports();
    void stopHelper();
    void take(const RomScan& scan);
    /// The scanner under way ended: well, having said it was done, or not.
    void finished(bool well);
    /// What waited for the scanner's end (another scan, the deep check) starts now.
    void goOn();
    /// Ends a scanner that shows no sign of work.
    void checkLife();

    std::filesystem::path m_programDir;
    std::string m_langfilename;
    std::string m_placePrint; ///< where the last scan's marks came from
    bool m_running = false;
    bool m_scanAgain = false;
    bool m_recheckAgain = false;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_rescan = nullptr;
    QTimer* m_recheck = nullptr;
    QStringList m_rescanFolders; ///< the ROM folders and sets, whose changes start a scan
    RomPlace m_place;            ///< where the marks come from, as the scanner last said
    std::vector<std::filesystem::path> m_sources; ///< the places the last marks were read from
    ScannerKeeper m_keeper;
    QTimer* m_lifeCheck = nullptr; ///< looks at a scanner that has said nothing for a while
    QTimer* m_restart = nullptr;   ///< starts the scanner again after it ended badly
    bool m_doneHeard = false;      ///< the scanner under way said it came to its end
    bool m_deep = false;           ///< the helper under way is the deep check
    bool m_deepDue = false;        ///< places are not read through yet
    bool m_gameRunning = false;
    std::filesystem::path m_scanner;
    pid_t m_helper = -1;                 ///< the scanner under way
    int m_unended = 0;                   ///< scanners ended here that are not gone yet
    QSocketNotifier* m_output = nullptr; ///< its report, as it comes
    std::string m_report;
};

} // namespace tarvenor::ui

/*
 * Writes the language file's bytes into a temporary folder, next to a config that names it. It
 * then builds the main window over that folder, with a starter that starts nothing. Each control
 * in the caption table is measured against the width its loaded caption asks for. The message and
 * program-end hooks are silenced while the window exists and cleared afterwards. A QApplication
 * must already exist.
 */
#include "langcheck/caption_fit.h"

#include "core/texts/language_file.h"
#include "ui/language_chooser.h"
#include "ui/look.h"
#include "ui/main_window.h"
#include "ui/messages.h"

#include <QFile>
#include <QTemporaryDir>

#include <fstream>

namespace tarvenor::langcheck {
namespace {

/// The check never starts anything.
class NoStarter : public ProcessStarter {
public:
    // Returns a default StartResult for every command, so nothing the window tries to run leaves
    // the check.
    StartResult start(const Command&) override { return {}; }
};

} // namespace

std::vector<Finding> checkCaptionFit(std::string_view fileBytes)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return {{Severity::Error, 0, "fit", "no temporary folder to build the windows in"}};
    // encodeName gives the path in the local 8-bit file encoding, which is the form
    // std::filesystem takes as native on this platform.
    const std::filesystem::path dir = QFile::encodeName(folder.path()).toStdString();
    std::filesystem::create_directories(dir / "lang");
    // The config written next names this file under lang/, so both are in place before the window
    // is built over dir.
    std::ofstream(dir / "lang" / "checked.dat", std::ios::binary)
        .write(fileBytes.data(), static_cast<std::streamsize>(fileBytes.size()));
    std::ofstream(dir / "tarvenor.cfg", std::ios::binary)
        << "[General]\r\nlanguage=checked.dat\r\n";

    // Whatever the windows would say goes nowhere: the report is the check's own.
    ui::setMessageSink([](QWidget*, const QString&) {});
    ui::setProgramEnd([](int) {});
    // Measured in the program's own style and fonts, whoever made the QApplication.
    ui::applyDesignDefaults();
    NoStarter starter;
    ui::MainWindow window(dir, starter);
    std::vector<Finding> findings;
    if (window.load()) {
        for (const CaptionEntry& caption : kCaptionTable) {
            // Captions of the language chooser are looked up under its own window; all others are
            // looked up under the main window.
            QWidget* owner = caption.window == CaptionWindow::MainWindow
                                 ? static_cast<QWidget*>(&window)
                                 : static_cast<QWidget*>(window.languageChooser());
            const auto* control = owner->findChild<QWidget*>(
                QString::fromUtf8(caption.control.data(), qsizetype(caption.control.size())));
            if (control == nullptr)
                continue;
            // Example: a control 80 pixels wide whose text asks for 93 gives over = 13 and one
            // warning; a hint of 80 or less gives none.
            const int over = control->sizeHint().width() - control->width();
            if (over <= 0)
                continue;
            findings.push_back(
                {Severity::Warning, 0,
                 "[" + std::string(caption.section) + "] " + std::string(caption.key),
                 "\"" + ui::caption(control).toStdString() + "\" is " + std::to_string(over)
                     + " pixels wider than " + std::string(caption.control) + " ("
                     + std::to_string(control->width()) + " pixels): it would be clipped"});
        }
    }
    // Cleared whether or not load succeeded, so code after the check gets the hooks back unset
    // rather than silenced.
    ui::setMessageSink({});
    ui::setProgramEnd({});
    return findings;
}

} // namespace tarvenor::langcheck

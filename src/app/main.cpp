#include "platform/files/player_folder.h"
#include "ui/launcher_run.h"
#include "ui/look.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

QtMessageHandler g_defaultHandler = nullptr;

/// While Qt looks for a display: a platform that cannot start is told in one line, and the
/// launcher ends with status 1 instead of Qt's abort and its core dump.
void startupMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        // Qt's own lines about the failed plug-in would only bury the one that matters.
        const bool platformLine =
            context.category != nullptr && std::string_view(context.category).starts_with("qt.qpa");
        if (!platformLine && g_defaultHandler != nullptr)
            g_defaultHandler(type, context, text);
        return;
    }
    const bool noDisplay =
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    std::fprintf(stderr,
                 "tarvenor: needs a graphical display, and %s; start it from a desktop session.\n",
                 noDisplay ? "neither DISPLAY nor WAYLAND_DISPLAY is set"
                           : "none of the displays named in DISPLAY or WAYLAND_DISPLAY could be "
                             "opened");
    std::fflush(stderr);
    ::_exit(EXIT_FAILURE);
}

} // namespace

int main(int, char* argv[])
{
    // The launcher has no command-line options, and Qt's own (-reverse, -stylesheet...) must not
    // change what it shows either: Qt sees the program name alone.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    g_defaultHandler = qInstallMessageHandler(startupMessages);
    QApplication app(qtArgc, qtArgv);
    qInstallMessageHandler(g_defaultHandler);
    tarvenor::ui::applyDesignDefaults();
    QApplication::setApplicationName(QStringLiteral("tarvenor"));
    QApplication::setApplicationVersion(QStringLiteral("0.10.0080"));
    QApplication::setQuitOnLastWindowClosed(false);

    const std::filesystem::path programDir =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    // A system install is shared and read-only: the player's own folder takes the program
    // folder's place for everything the player owns.
    const tarvenor::LauncherFolders folders = tarvenor::launcherFolders(programDir);
    std::string failure;
    if (!tarvenor::ensurePlayerFolder(folders, &failure)) {
        if (folders.player.empty()) {
            std::fprintf(stderr, "tarvenor: %s; set HOME or XDG_DATA_HOME.\n", failure.c_str());
            return EXIT_FAILURE;
        }
        // The launcher still starts: its saves fail, and the save notice names the folder.
        std::fprintf(stderr, "tarvenor: cannot make your folder %s\n", failure.c_str());
    }
    tarvenor::DetachedProcessStarter starter(folders.player);
    starter.setHelperFolder(folders.program);
    return tarvenor::ui::runLauncher(folders, starter);
}

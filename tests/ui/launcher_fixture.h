#pragma once

#include "temp_dir.h"
#include "ui/main_window.h"

class QAbstractButton;

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace tarvenor::test {

/// HOME in folder while it lives: no mame.ini of the machine's adds folders to MAME's ROM path.
class HomeIn {
public:
    explicit HomeIn(const std::filesystem::path& folder) : m_old(qgetenv("HOME"))
    {
        qputenv("HOME", QFile::encodeName(QString::fromStdString(folder.string())));
    }
    ~HomeIn() { qputenv("HOME", m_old); }
    HomeIn(const HomeIn&) = delete;
    HomeIn& operator=(const HomeIn&) = delete;

private:
    QByteArray m_old;
};

/// Records the commands the launcher would start, and answers with a chosen failure.
class RecordingStarter : public ProcessStarter {
public:
    StartResult start(const Command& command) override
    {
        commands.push_back(command);
        if (!failure.empty())
            return StartResult::refused(failure);
        StartResult started;
        started.started = true;
        return started;
    }
    std::vector<Command> commands;
    std::string failure;
};

/// A temporary program directory, a launcher built in it, and the messages it showed.
class LauncherFixture : public ::testing::Test {
protected:
    LauncherFixture();
    ~LauncherFixture() override;

    void writeSettings(const std::string& text) { writeFile(dir / "tarvenor.cfg", text); }
    void writeLanguage(const std::string& name, const std::string& text)
    {
        writeFile(dir / "lang" / name, text);
    }
    void writeSnap(const std::string& name, const QByteArray& bytes);
    std::string settingsText() const { return readFile(dir / "tarvenor.cfg"); }

    /// Builds the main window and runs its start-up sequence.
    ui::MainWindow& start(ProcessStarter* starter = nullptr);

    /// A control of a window by its design name.
    template <class Widget> Widget* control(QWidget* window, const char* name) const
    {
        auto* widget = window->findChild<Widget*>(QString::fromUtf8(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    /// Clicks a button of a window.
    void click(QWidget* window, const char* name) const;

    /// Clicks a check box or option button where its indicator is, as a user would.
    static void clickIndicator(QAbstractButton* button);

    /// Closes a window as its close box does.
    static void closeWithCloseBox(QWidget* window);

    TempDir dir;
    RecordingStarter recorder;
    std::unique_ptr<ui::MainWindow> form;
    QStringList messages;
    int programEnds = 0;
    bool loaded = false;
};

/// A language file whose every caption reads prefix followed by its key.
std::string languageFile(const std::string& prefix, const std::string& name = "Test",
                         const std::string& author = "Tester");

} // namespace tarvenor::test

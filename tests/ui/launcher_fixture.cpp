#include "launcher_fixture.h"

#include "core/texts/language_file.h"
#include "temp_dir.h"
#include "ui/look.h"
#include "ui/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace tarvenor::test {

LauncherFixture::LauncherFixture()
{
    std::filesystem::create_directories(dir / "lang");
    std::filesystem::create_directories(dir / "snaps");
    ui::setMessageSink([this](QWidget*, const QString& text) { messages << text; });
    ui::setProgramEnd([this](int) { ++programEnds; });
}

LauncherFixture::~LauncherFixture()
{
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::setMessageSink({});
    ui::setProgramEnd({});
}

void LauncherFixture::writeSnap(const std::string& name, const QByteArray& bytes)
{
    writeFile(dir / "snaps" / name,
              std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

ui::MainWindow& LauncherFixture::start(ProcessStarter* starter)
{
    form = std::make_unique<ui::MainWindow>(dir.path(), starter ? *starter : recorder);
    // The helpers as built, not a copy in each test's program directory.
    form->context().romScanner = TARVENOR_ROM_SCANNER;
    form->context().snapshotReader = TARVENOR_SNAPSHOT_READER;
    loaded = form->load();
    // The play history is read off the window's thread; tests start from what it keeps.
    if (loaded) {
        EXPECT_TRUE(QTest::qWaitFor([this] { return form->historyRead(); }, 30000));
    }
    return *form;
}

void LauncherFixture::click(QWidget* window, const char* name) const
{
    auto* button = control<QAbstractButton>(window, name);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

void LauncherFixture::clickIndicator(QAbstractButton* button)
{
    // The clickable part of a check box or option button is its indicator and text, at the left.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

void LauncherFixture::closeWithCloseBox(QWidget* window)
{
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::string languageFile(const std::string& prefix, const std::string& name,
                         const std::string& author)
{
    std::string text = "[Info]\r\nName=" + name + "\r\nAuthor=" + author + "\r\n";
    for (const std::string_view section : {"Main", "Misc", "Lang_Dialog"}) {
        text += "[" + std::string(section) + "]\r\n";
        for (const CaptionEntry& entry : kCaptionTable) {
            if (entry.section == section)
                text += std::string(entry.key) + "=" + prefix + std::string(entry.key) + "\r\n";
        }
    }
    return text;
}

} // namespace tarvenor::test

namespace {

// The application object is made only when tests run, so that listing them needs no display.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "ui_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
        // The same style and font as the program: sizes and fits are those a player sees.
        tarvenor::ui::applyDesignDefaults();
        QApplication::setQuitOnLastWindowClosed(false);
        // What the launcher keeps of the user's (the ROM listings) stays with the tests.
        m_state = std::make_unique<tarvenor::test::TempDir>();
        ::setenv("XDG_STATE_HOME", m_state->path().c_str(), 1);
    }
    void TearDown() override
    {
        m_app.reset();
        m_state.reset();
    }

private:
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<tarvenor::test::TempDir> m_state;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);
    return RUN_ALL_TESTS();
}

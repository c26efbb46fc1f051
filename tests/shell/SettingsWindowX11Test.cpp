// The settings window as the shell shows it on the test's X server under a real window manager: "Settings…"
// of the tray menu makes one window and a second request raises the same one; closing keeps its state; and
// pictures of every section in every look are written to the build tree to be looked at.
#include "ShellFixture.h"
#include "support/RequiredTool.h"

#include "platform/x11/X11WindowStates.h"
#include "settings/SettingsSidebar.h"
#include "settings/SettingsView.h"
#include "support/SuiteWindowManager.h"
#include "theme/MenuContent.h"
#include "theme/SoftButton.h"
#include "theme/VelmoButton.h"
#include "theme/VelmoTheme.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <string_view>

namespace velmo::test {
namespace {

    QString settingsShotPath(const QString& name)
    {
        const QString folder = QStringLiteral(VELMO_BINARY_DIR "/screenshots/settings");
        QDir().mkpath(folder);
        return folder + QLatin1Char('/') + name + QStringLiteral(".png");
    }

    int settingsWindowCount()
    {
        int count = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            count += qobject_cast<SettingsView*>(window) != nullptr;
        return count;
    }

    // The window's _NET_WM_STATE as another X client reads it.
    QString settingsWindowState(QWidget* window)
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
            { QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_WM_STATE") });
        xprop.waitForFinished(5000);
        return QString::fromUtf8(xprop.readAllStandardOutput());
    }

    class SettingsWindowX11Test : public ShellFixture {
    protected:
        static void SetUpTestSuite() { s_settingsWm = startSuiteWindowManager(); }
        static void TearDownTestSuite() { stopSuiteWindowManager(s_settingsWm); }

        // Opens the tray menu and chooses "Settings…".
        void chooseSettingsFromTheMenu()
        {
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            delegate->presentMenu(QRect(screen.right() - 60, screen.top(), 22, 22), AnchoredPanel::Edge::Below);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->appMenu().panel().window()));
            VelmoButton* settings = nullptr;
            for (VelmoButton* row : delegate->appMenu().content()->rows())
                if (row->text() == QStringLiteral("Settings…"))
                    settings = row;
            ASSERT_NE(settings, nullptr);
            QTest::mouseClick(settings, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return delegate->settingsWindow() && delegate->settingsWindow()->isVisible(); }, 3000));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->settingsWindow()));
        }

        static inline QProcess* s_settingsWm = nullptr;
    };

    TEST_F(SettingsWindowX11Test, SettingsFromTheTrayMenuOpensOneWindowThatKeepsItsState)
    {
        makeShell();
        ASSERT_TRUE(launched);
        chooseSettingsFromTheMenu();
        SettingsView* window = delegate->settingsWindow();
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmo Settings"));
        EXPECT_EQ(window->width(), 780);
        EXPECT_EQ(window->minimumWidth(), 780);
        EXPECT_EQ(window->section(), SettingsSection::general);
        EXPECT_EQ(settingsWindowCount(), 1);

        QTest::mouseClick(window->sidebar()->row(SettingsSection::notifications), Qt::LeftButton);
        EXPECT_EQ(window->headerTitle()->text(), QStringLiteral("Notifications"));
        chooseSettingsFromTheMenu();
        EXPECT_EQ(delegate->settingsWindow(), window) << "a second request raises the same window";
        EXPECT_EQ(settingsWindowCount(), 1);

        window->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 3000));
        EXPECT_FALSE(window->isRechecking()) << "no permission checks while closed";
        chooseSettingsFromTheMenu();
        EXPECT_EQ(delegate->settingsWindow(), window);
        EXPECT_EQ(window->section(), SettingsSection::notifications) << "closing keeps the section";
        EXPECT_TRUE(window->isRechecking());
    }

    TEST_F(SettingsWindowX11Test, ShowInTaskbarListsTheWindowOrKeepsItOff)
    {
        VELMO_REQUIRE_TOOL(
            s_settingsWm && !QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty(), "openbox or xprop");
        makeShell();
        ASSERT_TRUE(launched);
        X11WindowStates states;
        delegate->windowStates = &states;
        delegate->prefs().notices().setShowInDock(false);
        delegate->showSettings();
        SettingsView* window = delegate->settingsWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return settingsWindowState(window).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")); }, 3000));
        delegate->prefs().notices().setShowInDock(true);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return window->isVisible()
                    && !settingsWindowState(window).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"));
            },
            3000));
        delegate->prefs().notices().setShowInDock(false);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return settingsWindowState(window).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")); }, 3000));
        window->close();
        delegate->showSettings();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return settingsWindowState(window).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")); }, 3000))
            << "asked for again at each show";
    }

    TEST_F(SettingsWindowX11Test, PicturesOfEverySectionInEveryLook)
    {
        defaults.setValue(QStringLiteral("captureSound"), true);
        makeShell();
        ASSERT_TRUE(launched);
        delegate->showSettings();
        SettingsView* window = delegate->settingsWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // Tall enough to show the longest page whole.
        window->resize(780, 1180);
        for (const char* look : { "light", "dark", "night" }) {
            SCOPED_TRACE(look);
            window->setAppearance(QString::fromLatin1(look));
            for (SettingsSection section : SettingsSections::shown()) {
                window->showSection(section);
                // The new page has risen into place and the old one's picture has faded and gone.
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        return window->property("pageRise").toReal() == 0.0
                            && !window->findChild<QLabel*>(QStringLiteral("settingsLeavingPage"));
                    },
                    3000));
                const QString name = QStringLiteral("%1-%2").arg(
                    SettingsSections::title(section).toLower(), QString::fromLatin1(look));
                // The page is laid out at the window's size, drawn and still (a row the look shows or hides has
                // ended its reveal): below its title the page's ground (in the margin left of the cards) is broken
                // by its rows, and two pictures in a row are the same.
                QImage picture;
                QImage last;
                const auto ground = [&] { return picture.pixel(222, picture.height() - 40); };
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] {
                        last = picture;
                        picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
                        int rows = 0;
                        for (int y = 100; y < 300; y += 2)
                            for (int x = 240; x < 740; x += 2)
                                rows += picture.pixel(x, y) != ground();
                        return rows > 500 && picture == last;
                    },
                    5000))
                    << name.toStdString() << ": an empty or moving page";
                // The ground is the look's: light in the light look, dark in the others.
                if (look == std::string_view("light"))
                    EXPECT_GT(qGray(ground()), 200) << name.toStdString();
                else
                    EXPECT_LT(qGray(ground()), 80) << name.toStdString();
                ASSERT_TRUE(picture.save(settingsShotPath(name)));
            }
        }
        VelmoTheme::apply(QStringLiteral("system"));
    }

} // namespace
} // namespace velmo::test

// The shelf opening and closing on a real X server with a real window manager (openbox), a real history and
// a foreign client in front: the shelf takes the focus when it opens, and hiding gives it back to the window
// that had it. Xvfb runs no compositor, so the shelf appears and goes at once.
#include "ShelfFixture.h"
#include "support/RequiredTool.h"
#include "support/SuiteWindowManager.h"
#include "support/TestPrograms.h"

#include "platform/freedesktop/PortalDesktopAppearance.h"
#include "platform/x11/X11Compositor.h"
#include "platform/x11/X11FrontApplication.h"
#include "platform/x11/X11WindowStates.h"
#include "theme/VelmoTheme.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace velmo::test {
namespace {

    class ShelfFocusX11Test : public ShelfFixture {
    protected:
        static void SetUpTestSuite() { s_wm = test::startSuiteWindowManager(); }
        static void TearDownTestSuite() { test::stopSuiteWindowManager(s_wm); }

        void SetUp() override
        {
            VELMO_REQUIRE_TOOL(s_wm, "openbox");
            VelmoTheme::setDesktop(&m_appearance);
            ASSERT_TRUE(VelmoTheme::reduceTransparency()) << "a compositor runs on the test display";
            auto created = X11FrontApplication::create();
            ASSERT_TRUE(created.has_value());
            m_front = std::move(*created);
            defaults.setValue(QStringLiteral("captureEnabled"), true);
            make();
            m_panel = std::make_unique<ShelfController>(
                ShelfController::Services { *model, scheduler, *m_front, loads, m_states });
            add(30);
            model->history().refresh(false, true);
            settle();

            m_editor.start(lineEditHelperPath(), {});
            ASSERT_TRUE(m_editor.waitForStarted(10000));
            ASSERT_TRUE(QTest::qWaitFor([this] { return m_editor.canReadLine(); }, 20000));
            const QByteArray ready = m_editor.readLine().trimmed();
            ASSERT_TRUE(ready.startsWith("ready "));
            m_editorWindow = ready.mid(6).toULongLong();
            ASSERT_TRUE(waitActive(m_editorWindow));
        }
        void TearDown() override
        {
            m_panel.reset();
            VelmoTheme::setDesktop(nullptr);
            m_editor.kill();
            m_editor.waitForFinished(5000);
        }

        // The active window as xdotool, another client, reads it.
        static quint64 activeByXdotool()
        {
            QProcess p;
            p.start(QStringLiteral("xdotool"), { QStringLiteral("getactivewindow") });
            if (!p.waitForFinished(10000) || p.exitCode() != 0)
                return 0;
            return p.readAllStandardOutput().trimmed().toULongLong();
        }
        static bool waitActive(quint64 window)
        {
            return QTest::qWaitFor([&] { return activeByXdotool() == window; }, 10000);
        }
        bool openShelf()
        {
            m_panel->toggle(true);
            if (!QTest::qWaitFor([this] { return m_panel->isVisible(); }, 5000))
                return false;
            EXPECT_TRUE(waitActive(m_panel->window()->internalWinId())) << "the active window is " << activeByXdotool();
            // Qt agrees: the shelf is its active window (also when shown again right after a hide).
            return QTest::qWaitFor([this] { return m_panel->window()->isActiveWindow(); }, 5000);
        }

        static inline QProcess* s_wm = nullptr;
        X11Compositor m_compositor;
        PortalDesktopAppearance m_appearance { m_compositor };
        X11WindowStates m_states;
        std::unique_ptr<X11FrontApplication> m_front;
        std::unique_ptr<ShelfController> m_panel;
        QProcess m_editor;
        quint64 m_editorWindow = 0;
    };

    struct CloseCase {
        const char* name;
        std::function<void(ShelfController&)> close;
    };

    TEST_F(ShelfFocusX11Test, HidingGivesTheFocusBackToTheWindowThatHadIt)
    {
        const CloseCase cases[] = {
            { "Escape", [](ShelfController& p) { p.hide(true); } },
            { "hot key", [](ShelfController& p) { p.toggle(true); } },
        };
        for (const CloseCase& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(openShelf());
            EXPECT_EQ(m_panel->window()->windowOpacity(), 1.0);
            EXPECT_FALSE(m_panel->state().renderedClips().isEmpty());
            EXPECT_EQ(model->paste().pasteTarget().value_or(RunningApplication {}).pid, m_editor.processId());

            c.close(*m_panel);
            // No compositor: gone at once, no fade.
            EXPECT_FALSE(m_panel->window()->isVisible());
            EXPECT_TRUE(waitActive(m_editorWindow));
            EXPECT_TRUE(defaults.numberValue(QStringLiteral("lastSeenCopy")).has_value());
        }
    }

    // A second hot key while the list loads: the shelf never appears and the editor keeps the focus.
    TEST_F(ShelfFocusX11Test, TheHotKeyTwiceBeforeTheListArrivesShowsNothing)
    {
        m_panel->toggle(true);
        m_panel->toggle(true);
        settle(); // the list's answer arrives and must do nothing
        scheduler.advance(std::chrono::seconds(1)); // and so must the fallback
        QCoreApplication::processEvents();
        EXPECT_FALSE(m_panel->window()->isVisible());
        EXPECT_EQ(activeByXdotool(), m_editorWindow);
    }

} // namespace
} // namespace velmo::test

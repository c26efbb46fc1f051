// The shelf window on a real X server with a real window manager (openbox): the window manager keeps it
// above other windows, on every desktop and off taskbars and pagers, and activating another program's
// window hides it, except while a drag out, a colour pick or a key binding recording runs, and Qt's late news of
// the focus lost by the last opening does not close a shelf shown again.
#include "ShelfFixture.h"
#include "support/RequiredTool.h"
#include "support/ShotChecks.h"
#include "support/SuiteWindowManager.h"

#include "app/prefs/ShortcutPreferences.h"
#include "platform/x11/X11WindowStates.h"
#include "shelf/ShelfState.h"
#include "shelf/drag/DragOut.h"
#include "shelf/drag/ShelfDragArea.h"

#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <csignal>

namespace velmo::test {
namespace {

    QString output(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(10000)) << program.toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    class ShelfControllerX11Test : public ShelfFixture {
    protected:
        static void SetUpTestSuite() { s_wm = test::startSuiteWindowManager(); }
        static void TearDownTestSuite() { test::stopSuiteWindowManager(s_wm); }
        void SetUp() override
        {
            VELMO_REQUIRE_TOOL(s_wm, "openbox");
            defaults.setValue(QStringLiteral("captureEnabled"), true);
            make();
            shortcuts = std::make_unique<ShortcutPreferences>(defaults);
            ShelfController::Services services { *model, scheduler, front, loads, x11States };
            services.screenPicker = &picker;
            services.shortcuts = shortcuts.get();
            panel = std::make_unique<ShelfController>(services);
            add(5);
            model->history().refresh(false, true);
            settle();
        }
        void TearDown() override
        {
            panel.reset();
            if (m_other) {
                m_other->kill();
                m_other->waitForFinished(3000);
            }
        }
        void open()
        {
            panel->show(false);
            // The shelf opens once its first page is there.
            ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 5000));
            ASSERT_TRUE(QTest::qWaitForWindowActive(panel->window()));
        }
        // Another program's window, started once and activated through the window manager.
        void activateOther()
        {
            if (!m_other) {
                m_other = std::make_unique<QProcess>();
                m_other->start(QStringLiteral("xmessage"),
                    { QStringLiteral("-name"), QStringLiteral("velmo-other"), QStringLiteral("another program") });
                ASSERT_TRUE(m_other->waitForStarted(5000));
                // A search can end empty-handed when another window goes while it walks the tree (a busy
                // server): it is asked again until the window is found.
                (void)QTest::qWaitFor(
                    [&] {
                        m_otherId = output(QStringLiteral("xdotool"),
                            { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--classname"),
                                QStringLiteral("velmo-other") })
                                        .section(QLatin1Char('\n'), 0, 0);
                        return !m_otherId.isEmpty();
                    },
                    15000);
                ASSERT_FALSE(m_otherId.isEmpty());
            }
            output(
                QStringLiteral("xdotool"), { QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_otherId });
            // Qt hears of the lost focus a moment after the window manager moved it.
            (void)QTest::qWaitFor([&] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }, 3000);
            ASSERT_TRUE(waitPastPostedEvents()); // what the news set off has run
        }
        // Hides the shelf, lets its fade end on the test's clock and waits until its window is withdrawn.
        void hideShelf()
        {
            panel->hide(false);
            run(1000);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->window()->isVisible(); }, 5000));
        }

        static inline QProcess* s_wm = nullptr;
        X11WindowStates x11States;
        std::unique_ptr<ShortcutPreferences> shortcuts;
        std::unique_ptr<ShelfController> panel;
        std::unique_ptr<QProcess> m_other;
        QString m_otherId;
    };

    TEST_F(ShelfControllerX11Test, WindowManagerKeepsTheShelfAboveStickyAndOffTheTaskbar)
    {
        for (int round = 0; round < 2; ++round) { // states of a withdrawn window are dropped: each show sets them
            SCOPED_TRACE(round);
            open();
            const QString id = QString::number(panel->window()->winId());
            // The window manager takes the states in a moment after the window is mapped.
            QString states;
            (void)QTest::qWaitFor(
                [&] {
                    states = output(
                        QStringLiteral("xprop"), { QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE") });
                    return states.contains(QLatin1String("_NET_WM_STATE_ABOVE"))
                        && states.contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR"))
                        && states.contains(QLatin1String("_NET_WM_STATE_SKIP_PAGER"));
                },
                5000);
            for (const char* state :
                { "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" })
                EXPECT_TRUE(states.contains(QLatin1String(state))) << state << " in " << states.toStdString();
            // Sticky: on every desktop (a window manager may list the sticky state as well, openbox does not).
            const QString desktop
                = output(QStringLiteral("xprop"), { QStringLiteral("-id"), id, QStringLiteral("_NET_WM_DESKTOP") });
            EXPECT_TRUE(desktop.endsWith(QLatin1String("4294967295"))) << desktop.toStdString();
            const QString frame
                = output(QStringLiteral("xprop"), { QStringLiteral("-id"), id, QStringLiteral("_MOTIF_WM_HINTS") });
            EXPECT_FALSE(frame.contains(QLatin1String("not found"))) << "frameless through the Motif hints";
            hideShelf();
        }
    }

    TEST_F(ShelfControllerX11Test, ActivatingAnotherWindowHidesTheShelfUnlessSomethingIsUnderWay)
    {
        struct Case {
            const char* name;
            std::function<void(bool)> underWay;
            bool staysOpen;
        };
        const Case cases[] = {
            { "nothing under way", [](bool) {}, false },
            { "a drag out",
                [&](bool on) {
                    // A card dragged beyond the shelf's frame, and the drag given up.
                    DragOut& drag = panel->drag().dragOut();
                    if (!on) {
                        drag.ended(QPoint(), Qt::IgnoreAction);
                        return;
                    }
                    ASSERT_FALSE(panel->state().renderedClips().isEmpty());
                    const std::unique_ptr<QMimeData> data = drag.start(panel->state().renderedClips().first());
                    drag.moved(panel->window()->frameGeometry().bottomRight() + QPoint(100, 100));
                    ASSERT_TRUE(panel->drag().draggingOut());
                },
                true },
            { "a colour pick", [&](bool on) { picker.active = on; }, true },
            { "a key binding recording",
                [&](bool on) {
                    if (on)
                        shortcuts->beginRecording(ShortcutAction::search);
                    else
                        shortcuts->cancelRecording();
                },
                true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            open();
            c.underWay(true);
            activateOther();
            EXPECT_EQ(panel->isVisible(), c.staysOpen);
            c.underWay(false);
            hideShelf();
        }
    }

    TEST_F(ShelfControllerX11Test, LateNewsOfTheLastOpeningsLostFocusLeavesTheShelfShownAgainOpen)
    {
        struct Case {
            const char* name;
            bool granted; // the window manager names the new shelf active when the news comes
        };
        const Case cases[] = {
            { "the window manager has not got to the shelf yet", false },
            { "the window manager gave the shelf the keys", true },
        };
        // Another program's window is in front when the shelf opens.
        front.front = RunningApplication { QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 1 };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            front.active = 0x5a5a01;
            front.refuseActivation = !c.granted;
            open();
            // A window manager busy elsewhere maps and focuses nothing for now; it is let go however the test ends.
            const pid_t wm = pid_t(s_wm->processId());
            ASSERT_EQ(::kill(wm, SIGSTOP), 0);
            struct Resume {
                pid_t pid;
                ~Resume() { ::kill(pid, SIGCONT); }
            } resume { wm };
            // Hidden and at once shown again, as by the hot key: with no event read in between, Qt has not yet told
            // that the hide took the focus. The fade's end and the show's fallback run on the test's clock.
            panel->hide(false);
            scheduler.advance(Scheduler::Duration(1000));
            ASSERT_FALSE(panel->window()->isVisible());
            panel->show(false);
            scheduler.advance(Scheduler::Duration(1000));
            ASSERT_TRUE(panel->window()->isVisible());
            ASSERT_EQ(QGuiApplication::focusWindow(), panel->window()->windowHandle()) << "Qt still has the old focus";
            // Qt's news of that lost focus comes now, while the real window manager is held.
            ASSERT_TRUE(
                QTest::qWaitFor([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }, 10000));
            ASSERT_TRUE(waitPastPostedEvents());
            EXPECT_TRUE(panel->isVisible()) << "the news of the last opening closed the new one";
            ::kill(wm, SIGCONT);
            EXPECT_TRUE(QTest::qWaitForWindowActive(panel->window())) << "the shelf has the keyboard";
            EXPECT_TRUE(panel->isVisible());

            // With the keys given, a later move to another program still closes the shelf.
            activateOther();
            EXPECT_FALSE(panel->isVisible());
            hideShelf();
        }
    }

} // namespace
} // namespace velmo::test

// The open-and-close cycle on a real X server with a real window manager (openbox) and a foreign client
// in front: the shelf takes the focus when it opens, and hiding gives it back to the window that had it.
// Xvfb runs no compositor, so the shelf appears and goes at once.
#include "platform/QtScheduler.h"
#include "platform/x11/PortalDesktopAppearance.h"
#include "platform/x11/X11FrontApplication.h"
#include "shelf/ShelfVisibility.h"
#include "shelf/ShelfWindowMotion.h"
#include "support/FakeSettingsStore.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

const QString lineEditHelper = QStringLiteral(VELMO_BINARY_DIR "/tests/platform/x11/velmo_lineedit_helper");

// The shelf's window and nothing else: a frameless, always-on-top window at the bottom of the screen whose
// list loads on the next turn of the event loop.
class WindowHost final : public ShelfVisibilityHost {
public:
    WindowHost()
    {
        window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        window.setWindowTitle(QStringLiteral("shelf"));
    }

    QWidget window;
    bool noScreen = false;

    bool isWindowVisible() const override { return window.isVisible(); }
    QRect windowFrame() const override { return window.geometry(); }
    double windowOpacity() const override { return window.windowOpacity(); }
    FrontApplication::WindowId windowId() const override { return window.internalWinId(); }
    std::optional<ShelfEdge> layoutEdge() const override { return ShelfEdge::bottom; }
    void acceptMouseEvents() override { }
    void activateWindow() override { window.activateWindow(); }
    void clearSelection() override { }
    void setPasteTarget(const std::optional<RunningApplication>&) override { }
    void setFreshCutoff(const QDateTime&) override { }
    std::optional<ShelfPlacement> placement() const override
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (noScreen || !screen)
            return std::nullopt;
        const QRect s = screen->geometry();
        return ShelfPlacement { QRect(s.left() + 8, s.bottom() - 8 - 365, s.width() - 16, 365), ShelfEdge::bottom };
    }
    void applyDefaultList() override { }
    void placeWindow(const ShelfPlacement& p) override { window.setGeometry(p.frame); }
    void loadFirstPage(std::function<void()> done) override { QTimer::singleShot(0, &window, done); }
    void renderFirstPage() override { }
    void orderFront(const QRect& frame, double opacity) override
    {
        ShelfWindowMotion::orderFront(&window, frame, opacity);
    }
    void animateWindow(const QRect& frame, double opacity, double seconds, const QEasingCurve& curve) override
    {
        ShelfWindowMotion::animate(&window, frame, opacity, seconds, curve);
    }
    int visibleCardCount() const override { return 0; }
    void setCardEntries(const QList<CardEntry>&) override { }
    void closeTransients() override { }
    void orderOut(const QRect& frame) override { ShelfWindowMotion::orderOut(&window, frame); }
    QList<MissingPermission> missingPermissions() const override { return {}; }
    void fadePermissionButton(double, double) override { }
    void hidePermissionButton() override { }
    void updateStatusVisibility() override { }
    void reload() override { }
};

class ShelfFocus : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            return;
        s_wm = new QProcess;
        s_wm->start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
        s_wm->waitForStarted(5000);
        QTest::qWait(600); // let it take over the screen
    }
    static void TearDownTestSuite()
    {
        if (s_wm) {
            s_wm->terminate();
            s_wm->waitForFinished(3000);
            delete s_wm;
            s_wm = nullptr;
        }
    }

    void SetUp() override
    {
        if (!s_wm)
            GTEST_SKIP() << "openbox is not installed";
        auto created = X11FrontApplication::create();
        ASSERT_TRUE(created.has_value());
        m_front = std::move(*created);
        m_cycle = std::make_unique<ShelfVisibility>(ShelfVisibility::Services {
            m_host, *m_front, m_defaults, m_scheduler, {}, {}, [this] { return !m_appearance.reduceTransparency(); } });
        ASSERT_TRUE(m_appearance.reduceTransparency()) << "a compositor runs on the test display";

        m_editor.start(lineEditHelper, {});
        ASSERT_TRUE(m_editor.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_editor.canReadLine(); }, 20000));
        const QByteArray ready = m_editor.readLine().trimmed();
        ASSERT_TRUE(ready.startsWith("ready "));
        m_editorWindow = ready.mid(6).toULongLong();
        ASSERT_TRUE(waitActive(m_editorWindow));
    }
    void TearDown() override
    {
        m_cycle.reset();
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
        m_cycle->toggle(true);
        if (!QTest::qWaitFor([this] { return m_cycle->isOpen(); }, 5000))
            return false;
        EXPECT_TRUE(waitActive(m_host.window.internalWinId())) << "the active window is " << activeByXdotool();
        // Qt agrees: the shelf is its active window (also when shown again right after a hide).
        return QTest::qWaitFor([this] { return m_host.window.isActiveWindow(); }, 5000);
    }

    static inline QProcess* s_wm = nullptr;
    WindowHost m_host;
    FakeSettingsStore m_defaults;
    QtScheduler m_scheduler;
    PortalDesktopAppearance m_appearance;
    std::unique_ptr<X11FrontApplication> m_front;
    std::unique_ptr<ShelfVisibility> m_cycle;
    QProcess m_editor;
    quint64 m_editorWindow = 0;
};

struct CloseCase {
    const char* name;
    std::function<void(ShelfVisibility&)> close;
};

TEST_F(ShelfFocus, HidingGivesTheFocusBackToTheWindowThatHadIt)
{
    const CloseCase cases[] = {
        { "Escape", [](ShelfVisibility& c) { c.hide(true); } },
        { "hot key", [](ShelfVisibility& c) { c.toggle(true); } },
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openShelf());
        EXPECT_EQ(m_host.window.windowOpacity(), 1.0);
        EXPECT_EQ(m_host.window.geometry(), m_host.placement()->frame);

        c.close(*m_cycle);
        // No compositor: gone at once, no fade.
        EXPECT_FALSE(m_host.window.isVisible());
        EXPECT_FALSE(m_cycle->isDismissing());
        EXPECT_TRUE(waitActive(m_editorWindow));
        EXPECT_TRUE(m_defaults.numberValue(ShelfVisibility::lastSeenKey).has_value());
    }
}

// A second hot key while the list loads: the shelf never appears and the editor keeps the focus.
TEST_F(ShelfFocus, TheHotKeyTwiceBeforeTheListArrivesShowsNothing)
{
    m_cycle->toggle(true);
    m_cycle->toggle(true);
    QTest::qWait(400); // past the list's answer and the 0.25 s fallback, both of which must do nothing
    EXPECT_FALSE(m_host.window.isVisible());
    EXPECT_EQ(activeByXdotool(), m_editorWindow);
}

// Without a screen the request is dropped; the next one with a screen opens normally.
TEST_F(ShelfFocus, NoScreenLeavesEverythingAsItWas)
{
    m_host.noScreen = true;
    m_cycle->show(true);
    QTest::qWait(400);
    EXPECT_FALSE(m_host.window.isVisible());
    EXPECT_EQ(activeByXdotool(), m_editorWindow);
    m_host.noScreen = false;
    EXPECT_TRUE(openShelf());
    m_cycle->hide(true);
    EXPECT_TRUE(waitActive(m_editorWindow));
}

} // namespace

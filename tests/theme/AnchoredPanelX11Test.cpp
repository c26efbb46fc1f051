// The popover on a real X server with a real window manager (openbox): it never takes focus, Escape and
// clicks outside close it, the anchor window keeps or gets back the focus, and the open count returns to 0.
#include "support/ShotChecks.h"
#include "support/SuiteWindowManager.h"
#include "support/ThemeFixture.h"

#include "platform/x11/X11PointerWatch.h"
#include "theme/AnchoredPanel.h"
#include "theme/AnchoredSurface.h"
#include "theme/MenuContent.h"
#include "theme/MenuPopover.h"
#include "theme/ThemePointer.h"
#include "theme/VelmoButton.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

using namespace velmo;
using namespace velmo::test;

namespace {

class Popover : public ThemeFixture {
protected:
    static void SetUpTestSuite() { s_wm = test::startSuiteWindowManager(); }
    static void TearDownTestSuite() { test::stopSuiteWindowManager(s_wm); }
    void SetUp() override
    {
        ThemeFixture::SetUp();
        m_desktop.setReduceMotion(true); // open and close at once; timing is tested elsewhere
        m_window.setWindowTitle(QStringLiteral("anchor window"));
        auto* layout = new QVBoxLayout(&m_window);
        m_field = new QLineEdit;
        m_anchor = new VelmoButton(QStringLiteral("Open"), std::nullopt, VelmoButton::Style::Pill);
        m_anchor->setFixedSize(80, 32);
        layout->addWidget(m_field);
        layout->addWidget(m_anchor);
        m_window.resize(300, 200);
        m_window.move(200, 200);
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_field->setFocus();
        m_content = new QPushButton(QStringLiteral("Inside"));
        m_content->resize(160, 80);
    }
    void TearDown() override
    {
        m_panel.close();
        EXPECT_TRUE(waitPastPostedEvents());
        ThemeFixture::TearDown();
    }
    void open()
    {
        m_panel.show(m_content, m_anchor, AnchoredPanel::Edge::Below);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_panel.window()));
        ASSERT_TRUE(waitForStillness(m_panel.window()));
    }
    // The other application's window is on screen: xdotool waits until the window manager shows it.
    static bool otherWindowShown()
    {
        return QProcess::execute(QStringLiteral("xdotool"),
                   { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--name"), QStringLiteral("xmessage") })
            == 0;
    }

    static inline QProcess* s_wm = nullptr;
    QWidget m_window;
    QLineEdit* m_field = nullptr;
    VelmoButton* m_anchor = nullptr;
    QPushButton* m_content = nullptr;
    AnchoredPanel m_panel;
};

} // namespace

TEST_F(Popover, OpensBelowItsAnchorWithoutTakingFocus)
{
    open();
    EXPECT_EQ(AnchoredPanel::openCount(), 1);
    EXPECT_TRUE(m_window.isActiveWindow());
    EXPECT_TRUE(m_field->hasFocus());
    const QRect anchor(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    EXPECT_EQ(m_panel.window()->geometry().top(), anchor.bottom() + 1 + 6);
    EXPECT_EQ(m_panel.window()->size(), QSize(160, 80));
    // Showing again while open re-lays it out and does not count twice.
    open();
    EXPECT_EQ(AnchoredPanel::openCount(), 1);
}

TEST_F(Popover, EscapeClosesTheTopPopoverAndIsSwallowed)
{
    int escapesSeen = 0;
    struct Watch : QObject {
        int* count;
        explicit Watch(int* c)
            : count(c)
        {
        }
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                ++*count;
            return false;
        }
    } watch(&escapesSeen);
    m_field->installEventFilter(&watch);
    AnchoredPanel second;
    auto* other = new QPushButton(QStringLiteral("Second"));
    other->resize(100, 40);
    open();
    second.show(other, m_anchor, AnchoredPanel::Edge::Above);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.window()));
    EXPECT_EQ(AnchoredPanel::openCount(), 2);

    QTest::keyClick(m_field, Qt::Key_Escape);
    EXPECT_FALSE(second.isOpen());
    EXPECT_TRUE(m_panel.isOpen());
    QTest::keyClick(m_field, Qt::Key_Escape);
    EXPECT_FALSE(m_panel.isOpen());
    EXPECT_EQ(escapesSeen, 0) << "Escape must not reach the window below";
    EXPECT_EQ(AnchoredPanel::openCount(), 0);
    m_panel.close(); // closing a closed popover changes nothing
    EXPECT_EQ(AnchoredPanel::openCount(), 0);
    EXPECT_TRUE(m_window.isActiveWindow());
}

TEST_F(Popover, ClickOutsideClosesAndTheAnchorDoesNotReopen)
{
    int presses = 0;
    QObject::connect(m_anchor, &VelmoButton::clicked, m_anchor, [&] {
        ++presses;
        m_panel.toggle(m_content, m_anchor, AnchoredPanel::Edge::Below);
    });
    QTest::mouseClick(m_anchor, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_panel.isOpen(); }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_panel.window()));
    QTest::mouseClick(m_anchor, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(waitPastPostedEvents()); // anything the click set off has run
    EXPECT_FALSE(m_panel.isOpen()) << "the click on the anchor closes it and does not reopen it";
    EXPECT_EQ(presses, 1);

    open();
    QSignalSpy closed(&m_panel, &AnchoredPanel::closed);
    QTest::mouseClick(m_field, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(m_panel.isOpen());
    EXPECT_EQ(AnchoredPanel::openCount(), 0);

    open();
    QTest::mouseClick(m_content, Qt::LeftButton, {}, QPoint(5, 5)); // inside: stays open
    EXPECT_TRUE(m_panel.isOpen());
}

TEST_F(Popover, ClickInAnotherApplicationClosesIt)
{
    open();
    QProcess other;
    other.start(QStringLiteral("xmessage"),
        { QStringLiteral("-geometry"), QStringLiteral("+700+500"), QStringLiteral("another application") });
    ASSERT_TRUE(other.waitForStarted(3000));
    ASSERT_TRUE(otherWindowShown());
    QProcess::execute(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QStringLiteral("730"), QStringLiteral("510"), QStringLiteral("click"),
            QStringLiteral("1") });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_panel.isOpen(); }, 3000));
    EXPECT_EQ(AnchoredPanel::openCount(), 0);
    other.kill();
    other.waitForFinished(3000);
}

// The shelf never takes activation: with another application active all along, only the screen-wide watch
// sees the click that must close the popover; a click inside the popover still leaves it open.
TEST_F(Popover, AClickInTheActiveOtherApplicationClosesItThroughThePointerWatch)
{
    X11PointerWatch watch;
    ThemePointer::set(&watch);
    QProcess other;
    other.start(QStringLiteral("xmessage"),
        { QStringLiteral("-geometry"), QStringLiteral("+700+500"), QStringLiteral("another application") });
    ASSERT_TRUE(other.waitForStarted(3000));
    ASSERT_TRUE(otherWindowShown());
    QProcess::execute(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"), QStringLiteral("xmessage"),
            QStringLiteral("windowactivate"), QStringLiteral("--sync") });
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }, 3000));
    open();
    const QPoint inside = m_content->mapToGlobal(QPoint(10, 10));
    QSignalSpy heard(&watch, &PointerWatch::pressed);
    QSignalSpy contentPressed(m_content, &QPushButton::pressed);
    QProcess::execute(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y()),
            QStringLiteral("click"), QStringLiteral("1") });
    // Both roads of the click have been taken (the screen-wide watch and our own window), and whatever they
    // set off has run: a close would have happened by now.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.count() >= 1 && contentPressed.count() >= 1; }, 5000));
    ASSERT_TRUE(waitPastPostedEvents());
    EXPECT_TRUE(m_panel.isOpen());
    EXPECT_FALSE(m_panel.isClosing());
    QProcess::execute(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QStringLiteral("730"), QStringLiteral("510"), QStringLiteral("click"),
            QStringLiteral("1") });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_panel.isOpen(); }, 3000));
    EXPECT_EQ(AnchoredPanel::openCount(), 0);
    ThemePointer::set(nullptr);
    other.kill();
    other.waitForFinished(3000);
}

TEST_F(Popover, AnAnchorOutsideAShownWindowDoesNothing)
{
    QWidget loose;
    auto* button = new QPushButton(&loose);
    m_panel.show(m_content, button, AnchoredPanel::Edge::Below);
    EXPECT_FALSE(m_panel.isOpen());
    EXPECT_EQ(AnchoredPanel::openCount(), 0);
    m_panel.show(nullptr, m_anchor, AnchoredPanel::Edge::Below);
    EXPECT_FALSE(m_panel.isOpen());
}

// With a compositor the popover grows from 96 % about the middle of the edge that faces its anchor, showing a
// picture of itself, and its live content once the spring has settled; without one, or under Reduce Motion, it
// appears at once.
TEST_F(Popover, GrowsFromItsAnchorWithACompositorAndAppearsAtOnceWithout)
{
    m_desktop.setReduceMotion(false);
    m_desktop.setReduceTransparency(false);
    for (const AnchoredPanel::Edge edge : { AnchoredPanel::Edge::Below, AnchoredPanel::Edge::Above }) {
        m_panel.show(m_content, m_anchor, edge);
        AnchoredSurface* surface = m_panel.surface();
        ASSERT_TRUE(surface->inEntrance());
        EXPECT_NEAR(surface->entranceScale(), 0.96, 0.001);
        EXPECT_FALSE(m_content->isVisible()) << "the picture stands in while it grows";
        const QRect anchor(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
        const QRect frame = surface->geometry();
        EXPECT_NEAR(surface->entrancePivot().x(), anchor.x() + anchor.width() / 2.0 - frame.x(), 0.5);
        EXPECT_EQ(surface->entrancePivot().y(), m_panel.side() == AnchoredPanel::Edge::Below ? 0 : frame.height());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !surface->inEntrance(); }, 3000));
        EXPECT_EQ(surface->entranceScale(), 1.0);
        EXPECT_TRUE(m_content->isVisible());
        m_desktop.setReduceMotion(true);
        m_panel.close();
        m_desktop.setReduceMotion(false);
    }

    // The entrance belongs to any compositor, blur or none; Reduce Motion and a desktop without one skip it.
    struct {
        const char* desktop;
        bool compositing;
        bool reduceMotion;
        bool grows;
    } const desktops[] = {
        { "a compositor that cannot blur", true, false, true },
        { "no compositor", false, false, false },
        { "a compositor under Reduce Motion", true, true, false },
    };
    for (const auto& desktop : desktops) {
        SCOPED_TRACE(desktop.desktop);
        m_desktop.setReduceTransparency(true);
        m_desktop.setCompositing(desktop.compositing);
        m_desktop.setReduceMotion(desktop.reduceMotion);
        m_panel.show(m_content, m_anchor, AnchoredPanel::Edge::Below);
        EXPECT_EQ(m_panel.surface()->inEntrance(), desktop.grows);
        if (!desktop.grows) {
            EXPECT_EQ(m_panel.window()->windowOpacity(), 1.0);
            EXPECT_TRUE(m_content->isVisible());
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_panel.surface()->inEntrance(); }, 3000));
        m_desktop.setReduceMotion(true);
        m_panel.close();
    }
    m_desktop.setCompositing(std::nullopt);
}

namespace {

// A menu taller than the screen (a card's menu with many pinboards on a small screen) stays on the screen, cut
// to the room it has, and its rows scroll: the arrow keys bring the chosen row into view.
TEST_F(Popover, ATallMenuStaysOnTheScreenAndScrollsToTheChosenRow)
{
    QList<MenuEntry> rows;
    for (int i = 1; i <= 40; ++i)
        rows.append(MenuEntry { QStringLiteral("Pinboard %1").arg(i), {}, {}, false, false, true, {}, {}, false, {} });
    MenuPopover menu;
    menu.show(m_anchor, AnchoredPanel::Edge::Above, std::nullopt, std::nullopt, { rows });
    QWidget* window = menu.panel().window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect screen = m_anchor->screen()->availableGeometry();
    ASSERT_GT(menu.content()->height(), screen.height()) << "the menu is taller than the screen";
    EXPECT_TRUE(screen.contains(window->geometry())) << "on the screen";
    EXPECT_TRUE(menu.panel().surface()->scrolls());
    EXPECT_FALSE(menu.content()->autoFillBackground()) << "the surface's tint shows through";

    const auto inView = [&](VelmoButton* row) {
        return window->rect().contains(QRect(row->mapTo(window, QPoint(0, 0)), row->size()));
    };
    VelmoButton* last = menu.content()->rows().last();
    EXPECT_TRUE(inView(menu.content()->rows().first()));
    EXPECT_FALSE(inView(last));
    QTest::keyClick(m_field, Qt::Key_Up); // from no row up: the last one
    EXPECT_EQ(menu.content()->selectedIndex(), std::optional<int>(39));
    EXPECT_TRUE(inView(last)) << "the chosen row scrolled into view";
    QTest::keyClick(m_field, Qt::Key_Down);
    EXPECT_EQ(menu.content()->selectedIndex(), std::optional<int>(0));
    EXPECT_TRUE(inView(menu.content()->rows().first()));
    menu.close();
}

} // namespace

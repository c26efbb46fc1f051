/*
 * Drives VelmoButton through its setters and through hand-made Qt events, then checks size hints,
 * text colour, press and hover values, drops, the ring and the painted pixels. Buttons are mostly
 * built on the stack and never shown, so events are sent straight to the widget and states are
 * read back on the next line. The look is shared state: a test applies it first, then asks the
 * button for the colour or picture that follows from it. Where a value would otherwise be
 * animated, the test turns on Reduce Motion or sets the value directly, so that no expectation has
 * to wait.
 */
#include "support/ThemeFixture.h"

#include "model/Clip.h"
#include "theme/Colors.h"
#include "theme/MetalRing.h"
#include "theme/Motion.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoButton.h"
#include "theme/ViewAppearance.h"

#include <QEnterEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

using namespace velmo;
using namespace velmo::test;
using Style = VelmoButton::Style;

namespace {

class Button : public ThemeFixture {
protected:
    static QImage shot(QWidget& w) { return w.grab().toImage(); }
    // sendEvent delivers at once, so the hover state can be checked right after the call, wherever
    // the real pointer is. Unlike setHover, this runs through the widget's own event handling,
    // which is what the disabled case has to exercise.
    static void hover(VelmoButton& b, bool on)
    {
        if (on) {
            QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(&b, &e);
        } else {
            QEvent e(QEvent::Leave);
            QCoreApplication::sendEvent(&b, &e);
        }
    }
};

} // namespace

TEST_F(Button, IntrinsicSizes)
{
    // With no title there is no text to measure, so the expected width can be a plain number
    // whatever fonts the machine has.
    VelmoButton symbolOnly(QString(), QStringLiteral("trash"), Style::Quiet);
    EXPECT_EQ(symbolOnly.sizeHint(), QSize(44, 32));

    VelmoButton cancel(QStringLiteral("Cancel"), std::nullopt, Style::Pill);
    const qreal title
        = QFontMetricsF(ThemeFonts::system(12, QFont::Medium)).horizontalAdvance(QStringLiteral("Cancel"));
    // The text width is rounded up before the padding is added, and the floor of 32 applies last:
    // a title 38.4 wide gives 39 + 24 = 63, while one 5 wide would give 29 and be raised to 32.
    EXPECT_EQ(cancel.sizeHint(), QSize(std::max(int(std::ceil(title)) + 24, 32), 32));

    VelmoButton empty(QString(), std::nullopt, Style::Pill);
    EXPECT_EQ(empty.sizeHint(), QSize(32, 32)); // never below 32

    VelmoButton tab(QStringLiteral("Links"), std::nullopt, Style::Tab);
    const int plain = tab.sizeHint().width();
    tab.setCount(QStringLiteral("12"));
    const qreal count = QFontMetricsF(ThemeFonts::system(11, QFont::Medium)).horizontalAdvance(QStringLiteral("12"));
    // Title, count and the gap of 5 are summed first and rounded up once. With widths of 28.3 and
    // 12.4 that is 45.7, so 46 + 24 = 70; rounding each part by itself would give 71 and fail
    // here.
    EXPECT_EQ(tab.sizeHint().width(),
        int(std::ceil(QFontMetricsF(tab.font()).horizontalAdvance(QStringLiteral("Links")) + count + 5)) + 24);
    EXPECT_GT(tab.sizeHint().width(), plain);
    tab.setDotColor(Qt::red);
    tab.setAccessory(QStringLiteral("✓"));
    // Dot and accessory together add a fixed 38 to the tab with a count. The accessory's share
    // does not depend on how wide its character is drawn, so no third font measurement is needed.
    EXPECT_EQ(tab.sizeHint().width(),
        int(std::ceil(QFontMetricsF(tab.font()).horizontalAdvance(QStringLiteral("Links")) + count + 5 + 14)) + 24
            + 24);
}

TEST_F(Button, EqualCountInvalidatesTheSizeOnce)
{
    VelmoButton b(QStringLiteral("All"), std::nullopt, Style::Tab);
    // The counter is read after construction because building the button may already have
    // invalidated the size; only the difference matters. The first call changes the count from
    // nothing to 3, the second changes nothing and must not trigger another layout pass.
    const int before = b.sizeInvalidations();
    b.setCount(QStringLiteral("3"));
    b.setCount(QStringLiteral("3"));
    EXPECT_EQ(b.sizeInvalidations(), before + 1);
}

TEST_F(Button, ForegroundPerStyleAndState)
{
    using namespace Colors;
    struct Case {
        const char* look;
        Style style;
        bool selected, hovered, destructive, disabled;
        const char* count;
        // A function rather than a colour, because an adaptive colour can only be resolved against
        // a button that exists, under the look that its row has applied.
        std::function<QColor(const QWidget*)> expected;
    };
    // The lambda keeps a reference to the AdaptiveColor, so whatever is passed here has to outlive
    // the table; the loop calls the lambda long after this line has run.
    auto c = [](const AdaptiveColor& a) { return [&a](const QWidget* w) { return ViewAppearance::resolved(w, a); }; };
    auto fixed = [](QColor col) { return [col](const QWidget*) { return col; }; };
    // The rows also fix which state wins. A tab with count 0 is dimmer than one with 5, but
    // hovering lifts it to ink; a selected tab is ink in the light look and accent text in the
    // dark one; disabled replaces the white of a primary button; and in the last row destructive
    // beats selected.
    const Case cases[] = {
        { "light", Style::Tab, false, false, false, false, "0", c(velmoTertiary()) },
        { "light", Style::Tab, false, false, false, false, "5", c(velmoSecondary()) },
        { "light", Style::Tab, false, true, false, false, "0", c(velmoInk()) },
        { "light", Style::Tab, true, false, false, false, "", c(velmoInk()) },
        { "dark", Style::Tab, true, false, false, false, "", c(velmoAccentText()) },
        { "night", Style::Tool, true, false, false, false, "", c(velmoAccentText()) },
        { "light", Style::Tool, false, false, false, false, "", c(velmoTertiary()) },
        { "light", Style::Tool, false, true, false, false, "", c(velmoInk()) },
        { "light", Style::Primary, false, false, false, false, "", fixed(Qt::white) },
        { "dark", Style::Primary, false, false, false, true, "", c(velmoTertiary()) },
        { "light", Style::Menu, false, false, true, false, "", fixed(systemRed()) },
        { "night", Style::Menu, false, false, false, false, "", c(velmoInk()) },
        { "light", Style::Quiet, true, false, false, false, "", c(velmoAccentText()) },
        { "light", Style::Pill, false, true, false, false, "", c(velmoInk()) },
        { "dark", Style::Pill, false, false, false, false, "", c(velmoSecondary()) },
        { "light", Style::Pill, true, false, true, false, "", fixed(systemRed()) },
    };
    for (const auto& k : cases) {
        // The look goes first, so that the button is created under it and nothing here depends on
        // a later theme change reaching the button.
        VelmoTheme::apply(QString::fromLatin1(k.look));
        VelmoButton b(QStringLiteral("Title"), std::nullopt, k.style);
        b.setSelected(k.selected);
        b.setDestructive(k.destructive);
        b.setCount(QString::fromLatin1(k.count));
        b.setEnabled(!k.disabled);
        if (k.hovered)
            b.setHover(true);
        EXPECT_EQ(b.foreground(), k.expected(&b)) << k.look << " style " << int(k.style) << " count " << k.count;
    }
    // A tint replaces the style's own colour only while the button is enabled. Once disabled, the
    // tint is still set but the tertiary colour takes its place.
    VelmoButton tinted(QStringLiteral("T"), std::nullopt, Style::Quiet);
    tinted.setTint(QColor(Qt::green));
    EXPECT_EQ(tinted.foreground(), QColor(Qt::green));
    tinted.setEnabled(false);
    EXPECT_EQ(tinted.foreground(), ViewAppearance::resolved(&tinted, velmoTertiary()));
}

TEST_F(Button, DisabledIgnoresHoverButLeavingClearsIt)
{
    VelmoButton b(QStringLiteral("Save"), std::nullopt, Style::Pill);
    std::vector<bool> told;
    QObject::connect(&b, &VelmoButton::hoverChanged, &b, [&](bool on) { told.push_back(on); });
    hover(b, true);
    EXPECT_TRUE(b.isHovered());
    // The button is disabled while hovered. Qt still delivers enter and leave events to a disabled
    // widget, so the leave must clear the state, or the button would come back enabled with its
    // hover stuck on.
    b.setEnabled(false);
    hover(b, false);
    EXPECT_FALSE(b.isHovered());
    hover(b, true);
    EXPECT_FALSE(b.isHovered());
    // Three events and only two announcements: the enter that arrived while disabled left the
    // state unchanged and so must not be signalled.
    EXPECT_EQ(told, (std::vector<bool> { true, false }));
}

TEST_F(Button, ReduceMotionPressesAndHoversAtOnce)
{
    // Set before the first press, since it decides whether the scale jumps or travels. With an
    // animation running, the checks right after press and release would read a value somewhere
    // between 1.0 and 0.9.
    m_desktop.setReduceMotion(true);
    VelmoButton b(QStringLiteral("Go"), std::nullopt, Style::Quiet);
    // The button is never laid out, so it needs an explicit size: press and release at (10, 10)
    // have to fall inside it for the release to count as a click.
    b.resize(60, 32);
    int presses = 0;
    QObject::connect(&b, &VelmoButton::clicked, &b, [&] { ++presses; });
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_DOUBLE_EQ(b.pressScale(), 0.9);
    // The scale alone could already equal its target while an animation was still registered, so
    // the absence of one is checked separately.
    EXPECT_FALSE(Motion::isAnimating(&b, "pressScale"));
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_DOUBLE_EQ(b.pressScale(), 1.0);
    EXPECT_EQ(presses, 1);
    b.setHover(true);
    EXPECT_DOUBLE_EQ(b.hoverOpacity(), 1.0);
    b.pop(); // nothing under Reduce Motion
    EXPECT_DOUBLE_EQ(b.pressScale(), 1.0);

    // Press depth per style; menu rows do not move; a primary button never shows the hover plate.
    const struct {
        Style style;
        qreal down;
    } depths[] = { { Style::Pill, 0.97 }, { Style::Primary, 0.97 }, { Style::Tab, 0.96 }, { Style::Tool, 0.9 },
        { Style::Menu, 1.0 } };
    for (const auto& d : depths) {
        VelmoButton s(QStringLiteral("x"), std::nullopt, d.style);
        s.resize(60, 32);
        // The depth is read while the button is held down. The release that follows ends the press
        // before the next style is tried, so no round starts with the mouse button still down.
        QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_DOUBLE_EQ(s.pressScale(), d.down) << int(d.style);
        QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(5, 5));
    }
    VelmoButton primary(QStringLiteral("Save"), std::nullopt, Style::Primary);
    primary.setHover(true);
    EXPECT_DOUBLE_EQ(primary.hoverOpacity(), 0.0);

    VelmoButton disabled(QStringLiteral("x"), std::nullopt, Style::Pill);
    disabled.resize(60, 32);
    disabled.setEnabled(false);
    QTest::mousePress(&disabled, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_DOUBLE_EQ(disabled.pressScale(), 1.0);
}

TEST_F(Button, DropsOfItemIds)
{
    VelmoButton b(QStringLiteral("Board"), std::nullopt, Style::Tab);
    EXPECT_FALSE(b.acceptDrops());
    QByteArray got;
    bool ours = false;
    bool takes = true;
    // Installing a handler is what switches acceptDrops on. The handler reads takes by reference,
    // so the test can change its answer later without installing another one.
    b.setDropHandler([&](const QByteArray& ids, bool fromThisProcess) {
        got = ids;
        ours = fromThisProcess;
        return takes;
    });
    EXPECT_TRUE(b.acceptDrops());
    // The ids reach the handler as they came, with where the drag began; its answer is the drop's outcome.
    const QByteArray ids = "0B7C1D52-3D49-4F1E-9A57-0C4E1B2F6A10\n\nnot an id\n";
    // The payload holds an empty line and a line that is no id. Getting it back byte for byte
    // shows that splitting and checking the ids is left to the handler.
    EXPECT_TRUE(b.performDrop(ids, true));
    EXPECT_EQ(got, ids);
    EXPECT_TRUE(ours);
    takes = false;
    EXPECT_FALSE(b.performDrop(ids, false));
    EXPECT_FALSE(ours);

    QSignalSpy spy(&b, &VelmoButton::dropTargetChanged);
    b.setDropTargeted(true);
    b.setDropTargeted(true); // entering twice announces once
    b.setDropTargeted(false);
    // An assertion that stops the test, because the next two lines index both signals and would
    // read past the end of a shorter list.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy[0][0].toBool());
    EXPECT_FALSE(spy[1][0].toBool());

    VelmoButton refusing(QStringLiteral("x"), std::nullopt, Style::Pill);
    // With no handler installed there is nobody to take the ids, so the drop is answered with
    // false instead of calling an empty function.
    EXPECT_FALSE(refusing.performDrop(ids, true));
}

TEST_F(Button, RefusesItemIdsDraggedFromAnotherProcess)
{
    VelmoButton b(QStringLiteral("Board"), std::nullopt, Style::Tab);
    QByteArray got;
    // This handler would accept whatever it is given, so a refusal below can only come from the
    // button's own check of where the drag began.
    b.setDropHandler([&](const QByteArray& ids, bool) {
        got = ids;
        return true;
    });
    // Both events keep just a pointer to this object, so it has to stay alive until the drop has
    // been delivered.
    QMimeData data;
    data.setData(QString::fromLatin1(clipIdsMimeType), "0B7C1D52-3D49-4F1E-9A57-0C4E1B2F6A10");
    // A drag of another process arrives without a source object: entering and dropping are both refused.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&b, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(b.dropTargeted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&b, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_TRUE(got.isEmpty());
}

TEST_F(Button, PrimaryWearsTheRingOnlyInADarkLook)
{
    QWidget window;
    // The window owns the button and deletes it, hence the plain new. No look is applied before
    // the first check, which therefore relies on the fixture starting in a look without a ring.
    auto* b = new VelmoButton(QStringLiteral("Save"), std::nullopt, Style::Primary, &window);
    b->setGeometry(10, 10, 90, 32);
    window.show();
    EXPECT_EQ(b->ring(), nullptr);
    VelmoTheme::apply(QStringLiteral("night"));
    // The queue is emptied before the ring is read, so a change that arrives through posted events
    // counts too. The ring is fetched anew after each switch, because going back to light leaves
    // the button with none and an earlier pointer could not be used.
    QCoreApplication::processEvents();
    ASSERT_NE(b->ring(), nullptr);
    EXPECT_DOUBLE_EQ(b->ring()->sheenLineWidth(), 1.5);
    EXPECT_DOUBLE_EQ(b->ring()->cornerRadius(), 15.0);
    VelmoTheme::apply(QStringLiteral("dark"));
    QCoreApplication::processEvents();
    EXPECT_NE(b->ring(), nullptr);
    VelmoTheme::apply(QStringLiteral("light"));
    QCoreApplication::processEvents();
    EXPECT_EQ(b->ring(), nullptr);
}

TEST_F(Button, MenuRowsLineUpTheirTitles)
{
    VelmoButton withSymbol(QStringLiteral("Open"), QStringLiteral("folder"), Style::Menu);
    VelmoButton withIcon(QStringLiteral("Open"), std::nullopt, Style::Menu);
    QImage icon(16, 16, QImage::Format_ARGB32);
    // A new QImage has undefined pixels until it is filled.
    icon.fill(Qt::red);
    withIcon.setIconImage(icon);
    VelmoButton withDot(QStringLiteral("Board"), std::nullopt, Style::Menu);
    withDot.setDotColor(Qt::blue);
    VelmoButton plain(QStringLiteral("Quit"), std::nullopt, Style::Menu);
    for (auto* b : { &withSymbol, &withIcon, &withDot, &plain })
        b->resize(200, 32);
    // A symbol, an image and a dot all push the title to the same 34, so mixed rows align. A row
    // with no leading mark does not reserve that column and starts its title at 10.
    EXPECT_DOUBLE_EQ(withSymbol.titleX(), 34);
    EXPECT_DOUBLE_EQ(withIcon.titleX(), 34);
    EXPECT_DOUBLE_EQ(withDot.titleX(), 34);
    EXPECT_DOUBLE_EQ(plain.titleX(), 10);
}

TEST_F(Button, EveryStateChangesThePicture)
{
    for (const char* look : kLooks) {
        VelmoTheme::apply(QString::fromLatin1(look));
        for (Style style : { Style::Quiet, Style::Pill, Style::Primary, Style::Menu, Style::Tool, Style::Tab }) {
            // Each change gets a fresh button with the same title, symbol and size. Changes
            // therefore never add up, and as the size stays 120 by 32 even when a badge enlarges
            // the size hint, pictures differ by what is painted and not by their dimensions.
            auto make = [&] {
                auto b = std::make_unique<VelmoButton>(QStringLiteral("Title"), QStringLiteral("trash"), style);
                b->resize(120, 32);
                return b;
            };
            auto base = make();
            const QImage plain = shot(*base);
            auto differs = [&](const char* what, const std::function<void(VelmoButton&)>& change) {
                auto b = make();
                change(*b);
                EXPECT_NE(shot(*b), plain) << look << " style " << int(style) << " " << what;
            };
            if (style != Style::Primary && style != Style::Tab && style != Style::Menu) // hover plate or colour
                differs("hover", [&](VelmoButton& b) { b.setHover(true); });
            // The scale is set directly instead of pressing the mouse: a menu row has a press
            // depth of 1.0 and would look the same under a real press, yet its painting must still
            // follow the scale.
            differs("pressed", [&](VelmoButton& b) { b.setPressScale(0.9); });
            if (style != Style::Tool) // an idle tool button already draws in the disabled colour
                differs("disabled", [&](VelmoButton& b) { b.setEnabled(false); });
            differs("dot", [&](VelmoButton& b) { b.setDotColor(QColor(Qt::red)); });
            differs("badge", [&](VelmoButton& b) { b.setCount(QStringLiteral("7")); });
            differs("drop", [&](VelmoButton& b) { b.setDropTargeted(true); });
        }
    }
    // An unknown symbol draws no glyph and does not crash; its space stays empty.
    VelmoButton unknown(QStringLiteral("Title"), QStringLiteral("no.such.symbol"), Style::Pill);
    unknown.resize(120, 32);
    EXPECT_FALSE(shot(unknown).isNull());
    VelmoButton zero(QStringLiteral("Title"), QStringLiteral("trash"), Style::Primary);
    zero.resize(0, 0);
    // There is no expectation on the result; the case passes if a button without any area gets
    // through the call without crashing.
    zero.grab();
}

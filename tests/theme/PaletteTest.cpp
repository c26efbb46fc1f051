/*
 * Checks the theme's colours: a look chosen by name, or taken from the desktop, sets the night and
 * dark flags, and a colour is then resolved for a given widget into its light, dark or night
 * value. The look is static theme state, so a later apply() replaces it for all widgets that have
 * no look forced on them. The fixture's m_desktop supplies the colour scheme and the contrast
 * setting. Widget palettes lag behind the theme, so tests that read or count them process pending
 * events first.
 */
#include "support/ThemeFixture.h"

#include "support/FakeSettingsStore.h"
#include "support/ShotChecks.h"
#include "theme/Colors.h"
#include "theme/ViewAppearance.h"

#include <QApplication>
#include <QSignalSpy>
#include <algorithm>
#include <cmath>

using namespace velmo;
using namespace velmo::test;

namespace {

// Holds a colour's accessor, not a resolved colour, because the result depends on the look applied
// when the check runs.
struct ColorCase {
    const char* name;
    const AdaptiveColor& (*color)();
    QColor light, dark, night;
};

QColor rgb(double r, double g, double b, double a = 1) { return QColor::fromRgbF(r, g, b, a); }
QColor grey(double w, double a = 1) { return QColor::fromRgbF(w, w, w, a); }
QColor blue(double a) { return QColor::fromRgbF(0.341, 0.486, 0.988, a); }

// The tolerance lets a channel rounded to 8 bits pass, being off by at most 0.5/255 = 0.00196,
// while a whole 8-bit step, 1/255 = 0.0039, fails.
void expectNear(const QColor& a, const QColor& b, const char* what)
{
    EXPECT_NEAR(a.redF(), b.redF(), 0.002) << what;
    EXPECT_NEAR(a.greenF(), b.greenF(), 0.002) << what;
    EXPECT_NEAR(a.blueF(), b.blueF(), 0.002) << what;
    EXPECT_NEAR(a.alphaF(), b.alphaF(), 0.002) << what;
}

// The table is built on the first call and kept, so the returned reference stays valid.
const std::vector<ColorCase>& cases()
{
    using namespace Colors;
    // The columns are light, dark and night. A value such as grey(1, 0.075) is white at 7.5 %
    // opacity, so alpha has to match as well as the channels.
    static const std::vector<ColorCase> c {
        { "ink", velmoInk, rgb(0.067, 0.078, 0.118), grey(0.95), rgb(0.933, 0.949, 1.0) },
        { "secondary", velmoSecondary, grey(0.24), rgb(0.66, 0.69, 0.74), rgb(0.627, 0.675, 0.8) },
        { "tertiary", velmoTertiary, grey(0.36), rgb(0.47, 0.5, 0.55), rgb(0.439, 0.486, 0.62) },
        { "card", velmoCard, rgb(1, 1, 1), rgb(0.137, 0.149, 0.176), rgb(0.075, 0.102, 0.188) },
        { "cardLine", velmoCardLine, rgb(0.06, 0.1, 0.25, 0.085), grey(1, 0.075), rgb(0.659, 0.745, 1.0, 0.13) },
        { "shelfSolid", velmoShelfSolid, rgb(0.952, 0.96, 0.98), rgb(0.097, 0.106, 0.133), rgb(0.051, 0.075, 0.157) },
        { "canvas", velmoCanvas, rgb(0.957, 0.961, 0.973), rgb(0.09, 0.098, 0.118), rgb(0.043, 0.063, 0.133) },
        { "wash", velmoWash, rgb(0.1, 0.16, 0.36, 0.05), grey(1, 0.065), rgb(0.588, 0.686, 1.0, 0.075) },
        { "washStrong", velmoWashStrong, rgb(0.1, 0.16, 0.36, 0.085), grey(1, 0.11), rgb(0.588, 0.686, 1.0, 0.13) },
        { "line", velmoLine, rgb(0.06, 0.1, 0.25, 0.1), grey(1, 0.1), rgb(0.659, 0.745, 1.0, 0.12) },
        { "accentText", velmoAccentText, rgb(0.2, 0.33, 0.86), rgb(0.56, 0.65, 1.0), rgb(0.573, 0.667, 1.0) },
        { "freshPlate", velmoFreshPlate, blue(0.07), blue(0.14), blue(0.07) },
        { "freshPlateEdge", velmoFreshPlateEdge, blue(0.22), blue(0.22), blue(0.16) },
        { "accentSoft", velmoAccentSoft, blue(0.12), blue(0.22), rgb(0.439, 0.557, 1.0, 0.22) },
        { "codeBackground", velmoCodeBackground, rgb(0.075, 0.094, 0.157), rgb(0.075, 0.082, 0.1),
            rgb(0.031, 0.047, 0.11, 0.78) },
        { "shadow", velmoShadow, rgb(0.1, 0.14, 0.3), rgb(0, 0, 0), rgb(0.008, 0.016, 0.055) },
    };
    return c;
}

class Palette : public ThemeFixture { };

} // namespace

TEST_F(Palette, EveryColourHasItsValueInEachLook)
{
    QWidget view;
    // A pointer to member picks the column to compare, so one loop serves all three looks: for
    // "night", c.*(look.expected) reads c.night.
    const struct {
        const char* look;
        QColor ColorCase::*expected;
    } looks[] = { { "light", &ColorCase::light }, { "dark", &ColorCase::dark }, { "night", &ColorCase::night } };
    for (const auto& look : looks) {
        VelmoTheme::apply(QString::fromLatin1(look.look));
        // The message string is a temporary that lives until the call returns, so handing over its
        // c_str() is valid.
        for (const auto& c : cases())
            expectNear(ViewAppearance::resolved(&view, c.color()), c.*(look.expected),
                (std::string(look.look) + " " + c.name).c_str());
    }
    // These colours take no view and are compared directly, with night still applied from the
    // loop's last round.
    expectNear(Colors::velmoBlue(), rgb(0.341, 0.486, 0.988), "blue");
    expectNear(Colors::velmoPaper(), rgb(0.995, 0.99, 0.982, 0.96), "paper");
    expectNear(Colors::velmoGlass(), rgb(0.165, 0.22, 0.4, 0.46), "glass");
    expectNear(Colors::velmoGlassLight(), rgb(0.985, 0.99, 1.0, 0.7), "glassLight");
}

// Tertiary text (hints, counts, times) as the views resolve it, on every opaque surface it is drawn on: with
// Increase Contrast at least 4.5:1 in every look, and never weaker than without.
TEST_F(Palette, IncreaseContrastRaisesTertiaryTextToFourAndAHalfToOne)
{
    QWidget view;
    const struct {
        const char* name;
        const AdaptiveColor& (*color)();
    } surfaces[]
        = { { "card", Colors::velmoCard }, { "canvas", Colors::velmoCanvas }, { "shelf", Colors::velmoShelfSolid } };
    for (const char* look : { "light", "dark", "night" }) {
        VelmoTheme::apply(QString::fromLatin1(look));
        for (const auto& surface : surfaces) {
            SCOPED_TRACE(std::string(look) + " on " + surface.name);
            // The previous round left the setting on; unless it is switched off here, `usual`
            // would be measured on the raised colour.
            m_desktop.setIncreaseContrast(false);
            const QColor back = ViewAppearance::resolved(&view, surface.color());
            const double usual = contrastRatio(ViewAppearance::resolved(&view, Colors::velmoTertiary()), back);
            m_desktop.setIncreaseContrast(true);
            const QColor strong = ViewAppearance::resolved(&view, Colors::velmoTertiary());
            // The surface must not move with the setting, since both ratios are taken against the
            // same `back`.
            EXPECT_EQ(ViewAppearance::resolved(&view, surface.color()), back);
            EXPECT_GE(contrastRatio(strong, back), 4.5);
            EXPECT_GE(contrastRatio(strong, back), usual);
            // Plain widgets' disabled text and placeholders take the same colour.
            EXPECT_EQ(QApplication::palette().color(QPalette::PlaceholderText), strong);
        }
    }
    // The loop ends with Increase Contrast on, which would lift the ratio to 4.5 or more and fail
    // the check below.
    m_desktop.setIncreaseContrast(false);
    VelmoTheme::apply(QStringLiteral("dark"));
    EXPECT_LT(contrastRatio(ViewAppearance::resolved(&view, Colors::velmoTertiary()),
                  ViewAppearance::resolved(&view, Colors::velmoCard())),
        4.5)
        << "the usual dark look keeps its softer tertiary";
}

// Nothing may carry over from the row before: "system" comes straight after "night" and has to
// clear both flags.
TEST_F(Palette, ApplyDecidesNightAndTheLook)
{
    struct Case {
        const char* value;
        bool night;
        bool dark;
    };
    // The desktop is light; unknown strings (also "Night", "") give dark without night.
    const Case table[] = { { "light", false, false }, { "dark", false, true }, { "night", true, true },
        { "system", false, false }, { "Night", false, true }, { "", false, true }, { "sepia", false, true } };
    for (const auto& c : table) {
        VelmoTheme::apply(QString::fromLatin1(c.value));
        EXPECT_EQ(VelmoTheme::night(), c.night) << c.value;
        EXPECT_EQ(VelmoTheme::isDark(), c.dark) << c.value;
    }
}

// A theme that told widgets only about a change between light and dark would miss this switch and
// leave them in the old colours.
TEST_F(Palette, NightAfterDarkRestylesEveryOpenWidget)
{
    QWidget window;
    QWidget child(&window);
    window.show();
    VelmoTheme::apply(QStringLiteral("dark"));
    const QColor darkInk = ViewAppearance::resolved(&child, Colors::velmoInk());
    int paletteChanges = 0;
    // Counts the palette events that reach the watched widget. It needs no Q_OBJECT, as it adds no
    // signals or slots.
    struct Counter : QObject {
        int* count;
        explicit Counter(int* c)
            : count(c)
        {
        }
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::PaletteChange)
                ++*count;
            // Returning false passes the event on, so the child still handles its palette change.
            return false;
        }
    } counter(&paletteChanges);
    // The filter and the spy are attached after "dark" is applied, so they count just the switch
    // to night.
    child.installEventFilter(&counter);
    QSignalSpy changed(&VelmoTheme::shared(), &VelmoTheme::appearanceChanged);
    VelmoTheme::apply(QStringLiteral("night"));
    QCoreApplication::processEvents(); // widgets take the new palette from posted events
    EXPECT_EQ(changed.count(), 1);
    EXPECT_GE(paletteChanges, 1); // even though dark and night share the dark look
    EXPECT_NE(ViewAppearance::resolved(&child, Colors::velmoInk()), darkInk);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Colors::velmoCanvas().resolve(true, true));
}

// The flags and the signal follow the desktop within setColorScheme() itself; the window's palette
// is read after events have been processed.
TEST_F(Palette, SystemFollowsTheDesktopWhileRunning)
{
    QWidget window;
    window.show();
    VelmoTheme::apply(QStringLiteral("system"));
    EXPECT_FALSE(VelmoTheme::isDark());
    QSignalSpy changed(&VelmoTheme::shared(), &VelmoTheme::appearanceChanged);
    m_desktop.setColorScheme(DesktopAppearance::ColorScheme::Dark);
    EXPECT_TRUE(VelmoTheme::isDark());
    EXPECT_FALSE(VelmoTheme::night());
    EXPECT_EQ(changed.count(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.palette().color(QPalette::Window), Colors::velmoCanvas().dark);

    // A fixed choice ignores the desktop.
    VelmoTheme::apply(QStringLiteral("light"));
    changed.clear();
    m_desktop.setColorScheme(DesktopAppearance::ColorScheme::Dark);
    EXPECT_FALSE(VelmoTheme::isDark());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(Palette, ViewsForcedToALookResolveTheirOwnColours)
{
    QWidget lightView, darkView;
    QWidget darkChild(&darkView);
    // The child of the dark view gets no forced look of its own, so what it resolves shows that
    // the look is inherited from the parent.
    ViewAppearance::setForcedDark(&lightView, false);
    ViewAppearance::setForcedDark(&darkView, true);
    EXPECT_NE(ViewAppearance::resolved(&lightView, Colors::velmoInk()),
        ViewAppearance::resolved(&darkChild, Colors::velmoInk()));
    EXPECT_TRUE(ViewAppearance::isDarkAppearance(&darkChild));
    // A colour without a night variant ignores night.
    VelmoTheme::apply(QStringLiteral("night"));
    // Two colours give a light and a dark value alone. Under night the dark child takes black, and
    // the view forced to light keeps white although the theme is dark.
    const AdaptiveColor plain = adaptive(Qt::white, Qt::black);
    EXPECT_EQ(ViewAppearance::resolved(&darkChild, plain), QColor(Qt::black));
    EXPECT_EQ(ViewAppearance::resolved(&lightView, plain), QColor(Qt::white));
}

// Frosted glass needs an exact, case-sensitive match, so an absent, misspelt or wrongly typed
// setting falls back to clear.
TEST_F(Palette, LightGlassIsClearUnlessExactlyFrosted)
{
    FakeSettingsStore settings;
    VelmoTheme::setSettings(&settings);
    EXPECT_TRUE(VelmoTheme::clearLight()); // absent
    const struct {
        const char* value;
        bool clear;
    } table[] = { { "frosted", false }, { "Frosted", true }, { "clear", true }, { "", true } };
    // No apply() follows the write: the new value counts from the next clearLight() call.
    for (const auto& c : table) {
        settings.setValue(QStringLiteral("lightGlass"), QString::fromLatin1(c.value));
        EXPECT_EQ(VelmoTheme::clearLight(), c.clear) << c.value;
    }
    settings.setValue(QStringLiteral("lightGlass"), true); // not a string
    EXPECT_TRUE(VelmoTheme::clearLight());
}

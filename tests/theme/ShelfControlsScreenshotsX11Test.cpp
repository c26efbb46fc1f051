// Renders the shelf's controls (surface, logo, tab strip, search box) and the permission and text-shortcut
// popovers in light, dark and night on the test X server, into the build tree (screenshots/theme), checking
// the surface's colours and its rounded corners.
#include "support/PopoverShotChecks.h"
#include "support/ShotChecks.h"
#include "support/ThemeFixture.h"

#include "platform/PlatformTexts.h"
#include "support/FakeAccessibility.h"
#include "theme/AnchoredPanel.h"
#include "theme/Colors.h"
#include "theme/FrostTint.h"
#include "theme/LogoView.h"
#include "theme/PermissionPanel.h"
#include "theme/SearchBox.h"
#include "theme/ShelfSurface.h"
#include "theme/ShortcutEditor.h"
#include "theme/TabStrip.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"
#include "theme/ViewAppearance.h"

#include <QLineEdit>
#include <QPainter>
#include <QTest>

using namespace velmo;
using namespace velmo::test;
using Style = VelmoButton::Style;

namespace {

// A desktop picture behind the shelf, so that its translucency shows.
class Desk final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The gradient runs from corner to corner of the widget's present size, so a point has the
    // same colour in two desks only when they are equally large. The fill is opaque and covers the
    // whole rectangle.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(70, 120, 170));
        g.setColorAt(0.5, QColor(200, 160, 110));
        g.setColorAt(1, QColor(60, 80, 70));
        p.fillRect(rect(), g);
    }
};

class ShelfShots : public ThemeFixture {
protected:
    // Returns the same picture it writes, so the checks measure exactly what a person sees in the
    // file. A failed write is an EXPECT and not an ASSERT, because a fatal assertion can't be used
    // in a function that returns a value; the checks then go on with the picture in memory.
    QImage save(QWidget* w, const QString& name)
    {
        const QString path = shotPath(name);
        const QImage shot = w->grab().toImage();
        EXPECT_TRUE(shot.save(path)) << path.toStdString();
        // Only the variable's presence counts, so setting it to nothing also prints the paths.
        if (qEnvironmentVariableIsSet("VELMO_SHOW_PATHS"))
            std::printf("%s\n", qPrintable(path));
        return shot;
    }
    // A popover, once its entrance has ended, written and checked.
    QImage savePopover(const AnchoredPanel& panel, const QString& name)
    {
        const QImage shot = popoverShot(panel);
        EXPECT_TRUE(shot.save(shotPath(name)));
        expectPopoverPicture(panel, shot, name.toStdString());
        return shot;
    }
};

// Makes a tab with its count; without a dot colour the tab is given none, which is how the four
// plain tabs differ from the three pinboards below.
VelmoButton* tab(const QString& title, const QString& count, std::optional<QColor> dot = std::nullopt)
{
    auto* b = new VelmoButton(title, std::nullopt, Style::Tab);
    b->setCount(count);
    b->setDotColor(dot);
    return b;
}

} // namespace

TEST_F(ShelfShots, ShelfSurfaceLogoTabsAndSearchInEveryLook)
{
    m_desktop.setReduceMotion(true);
    for (const char* look : kLooks) {
        for (const bool solid : { false, true }) {
            // Both settings are in place before the desk and its controls are built, and each pass
            // builds them anew, so no state is carried from one look to the next.
            m_desktop.setReduceTransparency(solid);
            VelmoTheme::apply(QString::fromLatin1(look));
            Desk desk;
            desk.resize(900, 560);
            // Each shelf is 150 high and the step is 170, so they start at 16 and 186 and leave y
            // at 356. The side shelf, 180 high, then ends at 536, within the desk's 560.
            int y = 16;
            QList<TabStrip*> strips;
            QList<ShelfSurface*> surfaces;
            QList<QList<VelmoButton*>> tabSets;
            // Two shelves: a wide one with every part, and a narrow one whose pinboards give way.
            for (const int width : { 860, 430 }) {
                auto* surface = new ShelfSurface(&desk);
                surface->setGeometry(20, y, width, 150);
                surfaces << surface;
                auto* logo = new LogoView(surface);
                logo->setGeometry(20, 18, 105, 30);
                logo->setCompact(width < 500);
                auto* search = new SearchBox(surface);
                // Keeps 20 free at the right: the box spans 600 to 840 in the wide shelf and 170
                // to 410 in the narrow one. The logo ends at 125, so a gap remains between them in
                // both, and the tint is sampled there.
                search->setGeometry(width - 260, 16, 240, 32);
                search->setExpanded(true);
                auto* strip = new TabStrip(surface);
                strip->setGeometry(20, 64, width - 40, 32);
                const QList<VelmoButton*> tabs { tab("All", "128"), tab("Text", "64"), tab("Links", "9"),
                    tab("Images", "12"), tab("Work", "3", QColor::fromRgbF(0.24f, 0.75f, 0.48f)),
                    tab(QStringLiteral("A pinboard with a very long name indeed"), "7",
                        QColor::fromRgbF(0.95f, 0.37f, 0.65f)),
                    tab(QString::fromUtf8("מתכונים"), "2", QColor::fromRgbF(0.98f, 0.7f, 0.2f)) };
                // One number for each tab, in the same order as the list: 1000 for the four plain
                // tabs and 900 for the pinboards, which are the ones that give way in the narrow
                // shelf.
                strip->setTabs(tabs, { 1000, 1000, 1000, 1000, 900, 900, 900 });
                strips << strip;
                tabSets << tabs;
                auto* collapsed = new SearchBox(surface);
                collapsed->setGeometry(20, 108, 32, 32);
                auto* typed = new SearchBox(surface);
                typed->setGeometry(64, 108, 200, 32);
                typed->setExpanded(true);
                typed->field()->setText(QStringLiteral("invoice"));
                typed->updateStyle(true);
                typed->setFilterActive(true);
                // These two boxes reach to 480 and 696, so they fit only in the wide shelf; the
                // narrow one is 430 across.
                if (width > 500) {
                    auto* longKey = new SearchBox(surface);
                    longKey->setGeometry(280, 108, 200, 32);
                    longKey->setExpanded(true);
                    longKey->setShortcutHint(QStringLiteral("Ctrl+Alt+Shift+Super+Page Down"));
                    auto* rtl = new SearchBox(surface);
                    rtl->setGeometry(496, 108, 200, 32);
                    rtl->setExpanded(true);
                    rtl->field()->setText(QString::fromUtf8("חיפוש בהיסטוריה של הלוח ארוך מאוד מאוד"));
                    rtl->updateStyle(false);
                }
                y += 170;
            }
            // A vertical shelf (left or right edge) and a bare logo.
            auto* side = new ShelfSurface(&desk);
            // This shelf is not added to surfaces, so it appears in the picture while the colour
            // checks below run on the two horizontal ones.
            side->setEdge(ShelfEdge::left);
            side->setGeometry(20, y, 120, 180);
            auto* sideLogo = new LogoView(side);
            sideLogo->setGeometry(25, 20, 70, 20);
            auto* big = new LogoView(&desk);
            big->setGeometry(180, y + 20, 280, 80);

            desk.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&desk));
            // Puts a selected tab and a hovered one into the same picture. No pointer moves here,
            // so the hover is set directly and its signal is emitted by hand for whoever listens
            // to it.
            for (int i = 0; i < strips.size(); ++i) {
                strips[i]->select(tabSets[i][1]);
                tabSets[i][3]->setHover(true);
                Q_EMIT tabSets[i][3]->hoverChanged(true);
            }
            ASSERT_TRUE(waitForStillness(&desk)) << "tab plates and the hover settle";
            const QString name
                = QStringLiteral("shelf-") + QString::fromLatin1(look) + (solid ? QStringLiteral("-solid") : QString());
            const QImage shot = save(&desk, name);
            // The desk alone, for what must show through.
            Desk bare;
            // It must have the desk's size, or the gradient would stretch differently and equal
            // positions would no longer have equal colours.
            bare.resize(desk.size());
            const QImage desktop = bare.grab().toImage();
            // The two corner points lie inside the surface's rectangle but outside its rounding.
            // QRect's bottomRight is the last pixel within, so for the wide shelf at (20, 16) it
            // is (879, 165), not (880, 166).
            for (ShelfSurface* surface : surfaces) {
                SCOPED_TRACE(name.toStdString() + " " + std::to_string(surface->width()) + " wide");
                // Outside the rounded corners the desk shows, untouched.
                for (const QPoint corner : { surface->geometry().topLeft(), surface->geometry().bottomRight() })
                    EXPECT_TRUE(coloursNear(shotColour(shot, corner), shotColour(desktop, corner), 1))
                        << colourText(shotColour(shot, corner)) << " for " << colourText(shotColour(desktop, corner));
                // Between the logo and the search box: the look's tint, opaque when transparency is reduced.
                const QPoint free(145, 40);
                // For the wide shelf, (145, 40) becomes (165, 56) on the desk. The point is used
                // in shelf coordinates for the tint alone and in desk coordinates for the two
                // pictures.
                const QPoint at = surface->mapTo(&desk, free);
                // The tint is painted by itself on a transparent image because its alpha can't be
                // read from the desk's picture, where it is already blended with the gradient. The
                // block around the painter ends the painting before the pixel is read.
                QImage alone(surface->size(), QImage::Format_ARGB32_Premultiplied);
                alone.fill(Qt::transparent);
                {
                    QPainter p(&alone);
                    FrostTint::paint(p, QRectF(alone.rect()), surface->tint()->look(), solid, ShelfSurface::kRadius,
                        FrostTint::AllCorners);
                }
                const QColor tint = alone.pixelColor(free);
                // An opaque tint must give its own colour on the desk, so the two can be compared
                // directly. A translucent one mixes with what lies behind, so the check is only
                // that it moves the desk's colour by more than 8.
                if (solid) {
                    EXPECT_EQ(tint.alpha(), 255);
                    EXPECT_TRUE(coloursNear(shotColour(shot, at), tint))
                        << colourText(shotColour(shot, at)) << " for " << colourText(tint);
                } else {
                    EXPECT_GT(colourDistance(shotColour(shot, at), shotColour(desktop, at)), 8)
                        << "the tint lies over the desk";
                }
            }
        }
    }
}

TEST_F(ShelfShots, PermissionPanelAndShortcutEditorInEveryLook)
{
    m_desktop.setReduceMotion(true);
    for (const char* look : kLooks) {
        VelmoTheme::apply(QString::fromLatin1(look));
        CanvasWidget window;
        window.resize(700, 560);
        auto* anchor
            = new VelmoButton(QStringLiteral("Permissions"), QStringLiteral("hand.raised.fill"), Style::Quiet, &window);
        anchor->setGeometry(200, 500, 140, 32);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        // The editor reads this object each time it is shown, so it is declared before the editor
        // and changed between openings: untrusted brings up the accessibility note, trusted leaves
        // it out.
        FakeAccessibility trust;
        PermissionPanel panel;
        // One entry is true and the other false, so a single picture shows a row in each state.
        panel.show({ { QStringLiteral("Accessibility"), QStringLiteral("hand.raised.fill"),
                         PlatformTexts::accessibilityLocation(), true,
                         { "Paste in Sequence", "text shortcuts", "pasting directly into apps" }, {} },
                       { QStringLiteral("Clipboard access"), QStringLiteral("doc.on.clipboard"),
                           PlatformTexts::clipboardAccessLocation(), false, { "saving what you copy" }, {} } },
            anchor);
        ASSERT_TRUE(panel.panel()->isOpen());
        savePopover(*panel.panel(), QStringLiteral("permissions-") + QString::fromLatin1(look));
        panel.panel()->close();

        trust.trusted = false;
        ShortcutEditor editor(trust);
        // With 3 items and an abbreviation reported on 2 others, typing a valid text brings up the
        // hint in its plural form. The save answer is ready at once, but it isn't reached: the
        // only text saved here is refused by the editor's own rule.
        editor.show(
            anchor, std::nullopt, 3, [](const QString&) { return 2; },
            [](const QString&) { return QtFuture::makeReadyFuture(std::optional<QString>()); });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.popover()->window()));
        editor.field()->setText(QStringLiteral(";intro"));
        savePopover(*editor.popover(), QStringLiteral("shortcut-editor-hint-") + QString::fromLatin1(look));
        // The space makes the text invalid, so the button shows the problem in place of the hint.
        editor.field()->setText(QStringLiteral("a b"));
        editor.saveButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.problem()->isVisible(); }, 5000));
        const QImage error
            = savePopover(*editor.popover(), QStringLiteral("shortcut-editor-error-") + QString::fromLatin1(look));
        EXPECT_EQ(editor.shakeOffset(), 0) << "the field's shake has ended";
        // The label's rectangle is mapped to the popover's window, the coordinates of the picture,
        // and its ink is compared with the surface's tint. An empty or unreadable message would
        // fail here although the label is visible.
        EXPECT_GT(
            inkContrast(error,
                QRect(editor.problem()->mapTo(editor.popover()->window(), QPoint(0, 0)), editor.problem()->size()),
                editor.popover()->surface()->tintColor()),
            80)
            << look << ": the problem is written";
        editor.popover()->close();

        trust.trusted = true;
        // At 43 characters this is over the 32 that saving accepts, yet it can be shown as the
        // current abbreviation. It fills the field beyond its width for the picture, and nothing
        // is saved, so the save action is left empty.
        const QString longName = QStringLiteral(";a-very-long-abbreviation-that-does-not-fit");
        editor.show(anchor, longName, 1, [](const QString&) { return 0; }, {});
        savePopover(*editor.popover(), QStringLiteral("shortcut-editor-change-") + QString::fromLatin1(look));
        editor.popover()->close();
    }
}

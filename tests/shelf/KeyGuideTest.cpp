// The key hints and the keyboard guide: the groups from the user's bindings and direct paste, rebuilt only
// when those change, and the guide's opening and closing as the header drives it.
#include "HeaderFixture.h"

#include "shelf/header/KeyGuide.h"
#include "support/ShotChecks.h"
#include "theme/KeycapView.h"
#include "theme/Motion.h"
#include "theme/VelmoButton.h"

#include <QDir>
#include <QLabel>

using namespace velmo;
using namespace velmo::test;

namespace {

class KeyGuideTest : public HeaderFixture {
protected:
    KeyGuide::Binding bindings()
    {
        return [this](ShortcutAction action) { return (*shortcuts)[action].display(); };
    }
    QStringList shown(const KeyGuide& guide)
    {
        QStringList groups;
        for (const KeyGuide::Group& g : guide.shownGroups())
            groups.append(g.keys.join(QLatin1Char(' ')) + QStringLiteral(" = ") + g.label);
        return groups;
    }
    // What the hints row draws: keycap texts and labels in order.
    QStringList drawn(const KeyGuide& guide)
    {
        QStringList parts;
        for (QObject* group : guide.hints()->children())
            for (QObject* part : group->children()) {
                if (auto* cap = qobject_cast<KeycapView*>(part))
                    parts.append(cap->text());
                else if (auto* label = qobject_cast<QLabel*>(part))
                    parts.append(label->text());
            }
        return parts;
    }
};

TEST_F(KeyGuideTest, GroupsFollowBindingsAndDirectPaste)
{
    make();
    shortcuts = std::make_unique<ShortcutPreferences>(defaults);
    KeyGuide guide;

    struct Step {
        const char* name;
        std::function<void()> change;
        bool directPaste;
        bool rebuilt;
        QStringList groups;
    };
    const QStringList defaults5 { "← → = Browse", "↵ = Copy", "Space = Preview", "Shift F10 = Actions",
        "Shift Ctrl = Select", "esc = Close" };
    const Step steps[] = {
        { "defaults", [] {}, false, true, defaults5 },
        { "nothing changed", [] {}, false, false, defaults5 },
        { "direct paste in force", [] {}, true, true,
            { "← → = Browse", "↵ = Paste", "Ctrl C = Copy", "Space = Preview", "Shift F10 = Actions",
                "Shift Ctrl = Select", "esc = Close" } },
        { "preview on Alt+Space",
            [this] {
                ASSERT_TRUE(
                    shortcuts->assign({ 49, KeyShortcut::option, QStringLiteral("Space") }, ShortcutAction::preview));
            },
            false, true,
            { "← → = Browse", "↵ = Copy", "Alt+Space = Preview", "Shift F10 = Actions", "Shift Ctrl = Select",
                "esc = Close" } },
        { "save rebound: not shown, still rebuilt",
            [this] {
                ASSERT_TRUE(shortcuts->assign(
                    { 1, KeyShortcut::command | KeyShortcut::shift, QStringLiteral("S") }, ShortcutAction::save));
            },
            false, true,
            { "← → = Browse", "↵ = Copy", "Alt+Space = Preview", "Shift F10 = Actions", "Shift Ctrl = Select",
                "esc = Close" } },
    };
    for (const Step& s : steps) {
        s.change();
        QList<QObject*> before = guide.hints()->children();
        EXPECT_EQ(guide.rebuild(bindings(), s.directPaste), s.rebuilt) << s.name;
        EXPECT_EQ(shown(guide), s.groups) << s.name;
        if (!s.rebuilt) {
            EXPECT_EQ(guide.hints()->children(), before) << s.name << ": nothing was touched";
        }
    }
    EXPECT_EQ(drawn(guide).mid(0, 5), QStringList({ "←", "→", "Browse", "↵", "Copy" }));
}

TEST_F(KeyGuideTest, TheHeaderShowsTheGuideAsStoredAndTogglesIt)
{
    make();
    prefs->shelf().setShowGuide(true);
    model->paste().setDirectPaste(false);
    ShelfHeader& h = makeHeader();
    KeyGuide* guide = h.toolbar().guide();
    EXPECT_TRUE(h.toolbar().guideButton()->isSelected()) << "opened at start without animation";
    EXPECT_EQ(guide->guideWidth(), guide->openWidth());
    EXPECT_EQ(guide->hintsSignature().section(QLatin1Char('|'), 0, 0), QStringLiteral("false"));

    // A rebuild with wider hints widens the open guide at once.
    const int narrow = guide->openWidth();
    trust.trusted = true;
    model->paste().setDirectPaste(true);
    h.toolbar().rebuildHints();
    EXPECT_GT(guide->openWidth(), narrow);
    EXPECT_EQ(guide->guideWidth(), guide->openWidth());
    EXPECT_FALSE(Motion::isAnimating(guide, "guideWidth"));
    // Without trust direct paste is not in force: the guide reads as with it off.
    trust.trusted = false;
    h.toolbar().rebuildHints();
    EXPECT_EQ(guide->openWidth(), narrow);

    // Two presses: closed (animated), then open again; the setting is written each time.
    h.toolbar().guideButton()->click();
    EXPECT_FALSE(prefs->shelf().showGuide());
    EXPECT_FALSE(h.toolbar().guideButton()->isSelected());
    EXPECT_TRUE(Motion::isAnimating(guide, "guideWidth"));
    h.toolbar().guideButton()->click();
    EXPECT_TRUE(prefs->shelf().showGuide());
    EXPECT_EQ(defaults.value(QStringLiteral("showGuide")), std::optional<SettingsValue>(true));

    // Under Reduce Motion the guide closes at once.
    desktop.setReduceMotion(true);
    h.toolbar().guideButton()->click();
    EXPECT_EQ(guide->guideWidth(), 0);
    EXPECT_FALSE(Motion::isAnimating(guide, "guideWidth"));
}

} // namespace

namespace {

TEST_F(KeyGuideTest, WithoutBindingsOrTrustTheDefaultsShowAndDirectPasteIsNotInForce)
{
    make();
    model->paste().setDirectPaste(true);
    ShelfSurface content;
    ShelfHeader h(ShelfHeader::Services { model->history(), model->edits(), model->paste(), model->line(),
                      model->demo(), *prefs },
        &content);
    EXPECT_FALSE(h.toolbar().directPasteInForce());
    EXPECT_EQ(h.toolbar().guide()->shownGroups().size(), 6);
    EXPECT_EQ(h.toolbar().guide()->shownGroups()[0].keys, QStringList({ "←", "→" }));
}

} // namespace

namespace {

// The guide on a 1366-pixel-wide screen's shelf, on the opaque surface the shelf has where the desktop blurs
// nothing behind windows (X11 as a rule): in every look its labels read at 4.5:1 or more against the surface
// they stand on, and so do the keycaps' texts. Pictures of it go into the build tree.
TEST_F(KeyGuideTest, LabelsAndKeycapsReadClearlyOnTheShelfInEveryLook)
{
    make();
    prefs->shelf().setShowGuide(true);
    desktop.setReduceTransparency(true);
    for (const char* look : { "light", "dark", "night" }) {
        SCOPED_TRACE(look);
        VelmoTheme::apply(QString::fromLatin1(look));
        ShelfHeader& h = makeHeader({ 1342, 300 });
        KeyGuide* guide = h.toolbar().guide();
        ASSERT_GT(guide->guideWidth(), 0);
        QCoreApplication::processEvents();
        const QImage shot = surface->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString shots = QStringLiteral(VELMO_BINARY_DIR "/screenshots/shelf");
        QDir().mkpath(shots);
        shot.save(shots + QStringLiteral("/key-guide-1366-%1.png").arg(QString::fromLatin1(look)));
        const qreal ratio = shot.devicePixelRatio();
        int labels = 0;
        for (QWidget* part : guide->hints()->findChildren<QWidget*>()) {
            if (!part->isVisibleTo(surface.get()))
                continue;
            const bool label = qobject_cast<QLabel*>(part);
            if (!label && !qobject_cast<KeycapView*>(part))
                continue;
            const QRect area(part->mapTo(surface.get(), QPoint(0, 0)), part->size());
            // The surface just above the part, where nothing else is drawn.
            const QColor under = shot.pixelColor(QPointF(area.center().x(), area.top() - 3).toPoint() * ratio);
            // Text: its strongest pixel against the surface (a keycap's text against its own wash, over the surface).
            const QRect inner = label ? area : area.adjusted(3, 3, -3, -3);
            const QColor face = label ? under : commonestColour(shot, QRectF(inner));
            const double text = strongestContrast(shot, QRectF(inner), face);
            EXPECT_GE(text, 4.5) << (label ? static_cast<QLabel*>(part)->text().toStdString() : "keycap") << " at "
                                 << area.x() << " on " << face.name().toStdString();
            labels += label;
        }
        EXPECT_GE(labels, 3);
    }
}

} // namespace

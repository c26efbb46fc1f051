// Renders every control of the theme in light, dark and night on the test X server and keeps the pictures
// in the build tree (screenshots/theme) to be looked at, checking the palette's colours at points that matter.
#include "support/PopoverShotChecks.h"
#include "support/ShotChecks.h"
#include "support/ThemeFixture.h"

#include "theme/Colors.h"
#include "theme/KeycapView.h"
#include "theme/MascotView.h"
#include "theme/MenuPopover.h"
#include "theme/MetalRing.h"
#include "theme/PermissionStatus.h"
#include "theme/PillButton.h"
#include "theme/SettingCard.h"
#include "theme/SettingText.h"
#include "theme/ToastController.h"
#include "theme/VelmoButton.h"
#include "theme/VelmoSwitch.h"
#include "theme/ViewAppearance.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>

using namespace velmo;
using namespace velmo::test;
using Style = VelmoButton::Style;

namespace {

// A standalone ring over a dark card, as the history card wears it.
class RingCard final : public QWidget {
public:
    // The ring is given this widget as its host, but gets its geometry only in resizeEvent.
    explicit RingCard(QWidget* parent)
        : QWidget(parent)
        , m_ring(MetalRing::Finish::Silver, Qt::white)
    {
        setFixedSize(272, 120);
        m_ring.setHost(this);
    }

protected:
    // Radius and scale follow the width, with 272 as the reference: at 272 they are 14 and 1.0,
    // and a width of 136 would give 7 and 0.5.
    void resizeEvent(QResizeEvent*) override { m_ring.fit(QSizeF(size()), width() * 14.0 / 272, width() / 272.0); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ViewAppearance::resolved(this, Colors::velmoCard()));
        // Inset by one pixel on each side, with radius 13 instead of the ring's 14, so the card's
        // corners run parallel to the ring's.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 13, 13);
        // Painted last, so that the ring lies over the card's edge.
        m_ring.paint(p);
    }

private:
    MetalRing m_ring;
};

class Screenshots : public ThemeFixture { };

// The enum value is the index, so the names must stand in the order of Style's values, and a new
// style needs its name added here.
const char* styleName(Style s)
{
    static const char* names[] = { "quiet", "pill", "primary", "menu", "tool", "tab" };
    return names[int(s)];
}

} // namespace

// Each look gets a fresh window with all controls in one grid. The look is applied before anything
// is built, and the window deletes its controls at the end of each round.
TEST_F(Screenshots, EveryControlInEveryLook)
{
    for (const char* look : kLooks) {
        VelmoTheme::apply(QString::fromLatin1(look));
        CanvasWidget window;
        auto* grid = new QGridLayout(&window);
        grid->setSpacing(10);
        int row = 0;
        const QStringList states
            = { "normal", "hover", "selected", "disabled", "dot", "badge", "drop", "destructive", "symbol only" };
        for (int c = 0; c < states.size(); ++c) {
            auto* header = new QLabel(states[c]);
            // Column 0 is kept for the row names, so state c stands in column c + 1. The ink check
            // at the end finds the titles again by that rule.
            grid->addWidget(header, row, c + 1);
        }
        ++row;
        // Six styles in nine states make 54 buttons, each showing one state only.
        for (Style style : { Style::Quiet, Style::Pill, Style::Primary, Style::Menu, Style::Tool, Style::Tab }) {
            grid->addWidget(new QLabel(QString::fromLatin1(styleName(style))), row, 0);
            for (int c = 0; c < states.size(); ++c) {
                const bool symbolOnly = states[c] == QLatin1String("symbol only");
                auto* b = new VelmoButton(
                    symbolOnly ? QString() : QStringLiteral("Save"), QStringLiteral("bookmark"), style);
                const QString s = states[c];
                // Set directly, because the one mouse pointer could not hover a button in every
                // row at once.
                if (s == QLatin1String("hover"))
                    b->setHover(true);
                if (s == QLatin1String("selected"))
                    b->setSelected(true);
                if (s == QLatin1String("disabled"))
                    b->setEnabled(false);
                if (s == QLatin1String("dot"))
                    b->setDotColor(QColor::fromRgbF(0.95, 0.37, 0.65));
                if (s == QLatin1String("badge"))
                    b->setCount(QStringLiteral("12"));
                if (s == QLatin1String("drop"))
                    b->setDropTargeted(true);
                if (s == QLatin1String("destructive"))
                    b->setDestructive(true);
                // Menu buttons get a shortcut and a common width in all nine states, on top of the
                // state being shown.
                if (style == Style::Menu) {
                    b->setAccessory(QStringLiteral("Ctrl+S"));
                    b->setFixedWidth(180);
                }
                grid->addWidget(b, row, c + 1);
            }
            ++row;
        }
        // Keycaps.
        auto* keys = new QWidget;
        auto* keyRow = new QHBoxLayout(keys);
        // Read as UTF-8 because of the key signs: as Latin-1, the three bytes of "↵" would become
        // three characters. The empty string shows a cap without a label.
        for (const char* k : { "", "V", "Ctrl+Shift+V", "↵", "⎋", "⌫", "←", "Esc", "sig" })
            keyRow->addWidget(new KeycapView(QString::fromUtf8(k)));
        keyRow->addStretch();
        grid->addWidget(new QLabel(QStringLiteral("keycaps")), row, 0);
        // The label before it uses the same row, so the row number is stepped only here, after
        // both are placed.
        grid->addWidget(keys, row++, 1, 1, 5);
        // Mascot states.
        auto* mascots = new QWidget;
        auto* mascotRow = new QHBoxLayout(mascots);
        QList<MascotView*> views;
        // One view per state, in the order of MascotStates::all, so that the same index pairs view
        // and state when they respond below.
        for (int i = 0; i < int(MascotStates::all.size()); ++i) {
            auto* m = new MascotView;
            m->setFixedSize(64, 64);
            mascotRow->addWidget(m);
            views.append(m);
        }
        // Left out of views, so it is sent no state. It shows the mascot at 20 by 20, the size it
        // has in the toast.
        auto* tiny = new MascotView;
        tiny->setFixedSize(20, 20);
        mascotRow->addWidget(tiny);
        mascotRow->addStretch();
        grid->addWidget(new QLabel(QStringLiteral("mascot")), row, 0);
        grid->addWidget(mascots, row++, 1, 1, 8);
        // Settings kit and the ring.
        auto* card = new SettingCard;
        card->addRow(new SettingText(QStringLiteral("Capture history"),
            QStringLiteral("Velmo keeps what you copy. Items from password managers are never kept.")));
        auto* sw = new VelmoSwitch(QStringLiteral("Play sounds"));
        sw->setChecked(true);
        card->addRow(sw);
        card->addRow(new VelmoSwitch(QStringLiteral("Launch at login")));
        auto* disabledSwitch = new VelmoSwitch(QStringLiteral("Disabled switch"));
        disabledSwitch->setEnabled(false);
        card->addRow(disabledSwitch);
        auto* pills = new QWidget;
        auto* pillRow = new QHBoxLayout(pills);
        pillRow->setContentsMargins(0, 0, 0, 0);
        pillRow->addWidget(new PillButton(QStringLiteral("Export…"), false, false));
        pillRow->addWidget(new PillButton(QStringLiteral("Erase History"), false, true));
        pillRow->addWidget(new PillButton(QStringLiteral("Save"), true, false));
        pillRow->addWidget(new PermissionStatus(true));
        pillRow->addWidget(new PermissionStatus(false));
        pillRow->addStretch();
        card->addRow(pills);
        card->setFixedWidth(560);
        grid->addWidget(new QLabel(QStringLiteral("settings")), row, 0);
        // The card covers columns 1 to 6 and the ring columns 7 and 8 of the same row, so the row
        // is not stepped until the ring is in.
        grid->addWidget(card, row, 1, 1, 6);
        auto* ringCard = new RingCard(nullptr);
        grid->addWidget(ringCard, row++, 7, 1, 2, Qt::AlignTop);

        window.show();
        // Only exposure is required. Activation is waited for but its result is dropped, since a
        // test X server may run without a window manager to grant it.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        (void)QTest::qWaitForWindowActive(&window);
        // The responses are sent only once the window is exposed, so the poses play on screen and
        // the wait below can see them settle.
        for (int i = 0; i < views.size(); ++i) {
            views[i]->setReduceMotionForPreview(false);
            views[i]->respond(MascotStates::all[i]);
        }
        // A picture taken earlier could catch a pose or a hover plate halfway, and would differ
        // from run to run.
        ASSERT_TRUE(waitForStillness(&window)) << "poses and hover plates settle";
        const QString path = shotPath(QStringLiteral("controls-") + QString::fromLatin1(look));
        const QImage shot = window.grab().toImage();
        ASSERT_TRUE(shot.save(path)) << path.toStdString();
        if (qEnvironmentVariableIsSet("VELMO_SHOW_PATHS"))
            std::printf("%s\n", qPrintable(path));
        // The look's canvas around the controls, the card colour inside the ring, and the column titles' ink.
        const QColor canvas = ViewAppearance::resolved(&window, Colors::velmoCanvas());
        // The point (2, 2) lies in the grid's outer margin, where no control draws, so it shows
        // the bare canvas.
        EXPECT_TRUE(coloursNear(shotColour(shot, QPointF(2, 2)), canvas))
            << look << ": " << colourText(shotColour(shot, QPointF(2, 2))) << " for " << colourText(canvas);
        // Resolved for the ring's own widget, the same way its paintEvent does it, so both sides
        // of the comparison come from one rule.
        const QColor cardColour = ViewAppearance::resolved(ringCard, Colors::velmoCard());
        // The picture is of the whole window, so the card's middle has to be mapped into window
        // coordinates first.
        const QPointF ringMiddle = ringCard->mapTo(&window, ringCard->rect().center());
        EXPECT_TRUE(coloursNear(shotColour(shot, ringMiddle), cardColour))
            << look << ": " << colourText(shotColour(shot, ringMiddle)) << " for " << colourText(cardColour);
        EXPECT_GT(inkContrast(shot, QRect(ringCard->mapTo(&window, QPoint(0, 0)), ringCard->size()), cardColour), 60)
            << look << ": the ring is drawn";
        for (int c = 0; c < states.size(); ++c) {
            // The titles are direct children of the window, so their geometry can be used on the
            // picture as it is.
            const QWidget* header = grid->itemAtPosition(0, c + 1)->widget();
            EXPECT_GT(inkContrast(shot, header->geometry(), canvas), 80) << look << ": " << states[c].toStdString();
        }
    }
}

TEST_F(Screenshots, MenuPopoverAndToastInEveryLook)
{
    m_desktop.setReduceMotion(true); // final states at once
    for (const char* look : kLooks) {
        VelmoTheme::apply(QString::fromLatin1(look));
        CanvasWidget window;
        window.resize(400, 300);
        auto* anchor = new VelmoButton(QStringLiteral("Menu"), QStringLiteral("ellipsis"), Style::Quiet, &window);
        anchor->setGeometry(20, 20, 80, 32);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Menu and toast are made anew in each round, after the look is applied, so neither
        // carries anything over from the look before.
        MenuPopover menu;
        MenuEntry heading;
        heading.title = QStringLiteral("Pinboards");
        heading.heading = true;
        // Titles are read as UTF-8 because some end in "…"; symbol names and shortcuts are plain
        // ASCII.
        auto entry = [](const char* title, const char* symbol, const char* shortcut = "") {
            MenuEntry e;
            e.title = QString::fromUtf8(title);
            e.symbol = QString::fromLatin1(symbol);
            e.shortcut = QString::fromLatin1(shortcut);
            return e;
        };
        // Has a colour dot and an empty symbol name, and is checked as well, so one row covers
        // both markings.
        MenuEntry work = entry("Work", "");
        work.dotColor = QColor::fromRgbF(0.24, 0.75, 0.48);
        work.checked = true;
        MenuEntry disabled = entry("Paste in Sequence", "doc.on.clipboard");
        disabled.enabled = false;
        MenuEntry erase = entry("Erase History…", "trash");
        erase.destructive = true;
        // Each inner list is a section. The three of them cover rows with shortcuts, a heading
        // with a checked and a disabled row, and a destructive row.
        menu.show(anchor, AnchoredPanel::Edge::Below, QStringLiteral("Velmo"),
            QStringLiteral("Capturing. Your history stays on this computer."),
            { { entry("Open Shelf", "tray.full", "Ctrl+Shift+V"), entry("Settings…", "slider.horizontal.3", "Ctrl+,") },
                { heading, work, disabled }, { erase } },
            260, QStringLiteral("Version 1.0"), 0);
        const QImage menuShot = popoverShot(menu.panel());
        ASSERT_TRUE(menuShot.save(shotPath(QStringLiteral("menu-") + QString::fromLatin1(look))));
        expectPopoverPicture(menu.panel(), menuShot, std::string("menu-") + look);
        menu.close();

        ToastController toast;
        ToastController::Content c;
        c.title = QStringLiteral("Copied");
        c.subtitle = QStringLiteral("From Firefox — a rather long subtitle that has to be cut at its tail");
        c.mascotState = MascotState::captured;
        // A single flat colour: scaling and cropping leave it unchanged, so the middle of the
        // frame can be compared with the same value below.
        c.thumbnail = QImage(80, 60, QImage::Format_RGB32);
        c.thumbnail.fill(QColor(90, 140, 220));
        // Shown without a duration, so it stays up until hide() and cannot vanish during the waits
        // and the grab.
        toast.show(c);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(toast.window()));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return toast.window()->morph() == 1.0 && toast.window()->contentOpacity() == 1.0; }, 5000));
        const QImage toastShot = toast.window()->grab().toImage();
        ASSERT_TRUE(toastShot.save(shotPath(QStringLiteral("toast-") + QString::fromLatin1(look))));
        // The capsule: always dark (deep blue at night), nothing at the window's corners, the thumbnail in its
        // frame and the title's ink on the capsule.
        const QColor capsule
            = VelmoTheme::night() ? QColor::fromRgbF(0.05f, 0.07f, 0.15f) : QColor::fromRgbF(0.04f, 0.04f, 0.04f);
        const QRectF body = toast.window()->bodyRect();
        // Where the rounded corner ends and the straight top edge begins, 3 pixels down. For a
        // body at (24, 10) with radius 29 that is (53, 13), above the texts and pictures.
        const QPointF insideBody(body.left() + toast.window()->bodyRadius(), body.top() + 3);
        EXPECT_TRUE(coloursNear(shotColour(toastShot, insideBody), capsule))
            << look << ": " << colourText(shotColour(toastShot, insideBody)) << " for " << colourText(capsule);
        // Compares alpha rather than colour: outside the capsule the window must be fully
        // transparent.
        EXPECT_EQ(shotColour(toastShot, QPointF(0, 0)).alpha(), 0) << look;
        const QPointF thumbnailMiddle = toast.window()->thumbnailFrame().center();
        EXPECT_TRUE(coloursNear(shotColour(toastShot, thumbnailMiddle), QColor(90, 140, 220)))
            << look << ": " << colourText(shotColour(toastShot, thumbnailMiddle));
        // toAlignedRect rounds outwards to whole pixels, so no ink at the edge of the title's
        // frame is left out.
        EXPECT_GT(inkContrast(toastShot, toast.window()->titleFrame().toAlignedRect(), capsule), 120) << look;
        // The paste-in-sequence toast: its title shows whole.
        ToastController::Content sequence;
        sequence.title = QStringLiteral("Ready \u00b7 press Ctrl+V to paste 1 of 3");
        sequence.subtitle = QStringLiteral("Next: \u201cMeeting notes for Thursday\u201d \u00b7 esc stops");
        sequence.symbol = QStringLiteral("square.stack.3d.up");
        toast.show(sequence);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The opacity is still 1.0 from the first notice, so it proves nothing alone. The
                // new title and the end of all animations show that the second notice is up and at
                // its final width.
                return toast.window()->title == sequence.title && toast.window()->contentOpacity() == 1.0
                    && !anyAnimationRunning(toast.window());
            },
            5000));
        ASSERT_TRUE(
            toast.window()->grab().save(shotPath(QStringLiteral("toast-sequence-") + QString::fromLatin1(look))));
        toast.hide();
    }
}

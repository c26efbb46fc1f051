// A shelf's card strip of real cards and a fading tab strip on a real X server in the light, dark and night
// looks, written into the build tree for a person to look at; real wheel events from a foreign client move it.
#include "StripTestSupport.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "platform/QtScheduler.h"
#include "shelf/strip/CardStrip.h"
#include "shelf/strip/FreshPlate.h"
#include "shelf/strip/ShelfScrollView.h"
#include "support/ShotChecks.h"
#include "support/ThemeFixture.h"
#include "theme/Colors.h"
#include "theme/TabStrip.h"
#include "theme/VelmoButton.h"
#include "theme/ViewAppearance.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <QWheelEvent>

using namespace velmo;
using namespace velmo::test;

namespace {

// The shelf's header: counts the wheel events that reach it.
class Header final : public QWidget {
public:
    using QWidget::QWidget;
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        ++wheels;
        event->accept();
    }
};

bool xdotool(const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; }

class CardStripScreenshots : public ThemeFixture {
protected:
    static QString stripShot(const QString& name)
    {
        const QString dir = QStringLiteral(VELMO_BINARY_DIR "/screenshots/shelf");
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + name + QStringLiteral(".png");
    }

    // A bottom shelf: a tab row over a strip of cards, on the shelf's solid colour.
    struct Shelf {
        explicit Shelf(Scheduler& clock)
        {
            window.resize(1100, 400);
            QPalette pal = window.palette();
            pal.setColor(QPalette::Window, ViewAppearance::resolved(&window, Colors::velmoShelfSolid()));
            window.setPalette(pal);
            window.setAutoFillBackground(true);

            header = new Header(&window);
            header->setGeometry(0, 0, 1100, 56);
            tabScroll = new ShelfScrollView(clock, header);
            tabScroll->setGeometry(24, 12, 420, 32);
            tabScroll->setFadesEdges(true);
            auto* tabs = new TabStrip;
            QList<VelmoButton*> buttons;
            QList<int> priorities;
            for (const char* title : { "History", "Saved", "Text", "Links", "Images", "Files", "Code", "Snippets" }) {
                buttons.append(new VelmoButton(QString::fromLatin1(title), std::nullopt, VelmoButton::Style::Tab));
                priorities.append(TabStrip::kRequired);
            }
            tabs->setTabs(buttons, priorities);
            tabs->select(buttons.first());
            tabs->resize(tabs->sizeHint());
            tabScroll->setDocument(tabs);

            scroll = new ShelfScrollView(clock, &window);
            scroll->setGeometry(0, 56, 1100, 330);
            strip = new CardStrip(clock, scroll);
            strip->setItemSize({ 272, 292 });
            strip->setSpacing(16);
            strip->setInsets({ 24, 18, 24, 18 });
            source.setCount(60);
            strip->setDataSource(&source);
            plate = new FreshPlate;
            strip->pins().pin(plate,
                strip->metrics().frameForIndex(0)->united(*strip->metrics().frameForIndex(1)).adjusted(-6, -6, 6, 6),
                StripPins::Layer::BelowCards);
            plate->show();
        }
        QWidget window;
        Header* header;
        ShelfScrollView* tabScroll;
        ShelfScrollView* scroll;
        CardStrip* strip;
        FreshPlate* plate;
        ClipListSource source;
    };
};

TEST_F(CardStripScreenshots, StripOfRealCardsInEveryLook)
{
    for (const char* look : kLooks) {
        VelmoTheme::apply(QString::fromLatin1(look));
        QtScheduler clock;
        Shelf shelf(clock);
        shelf.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shelf.window));
        // Scrolled a little: the tab row fades at both ends, the cards are cut at the strip's edges.
        shelf.tabScroll->scrollTo(60);
        shelf.scroll->scrollTo(120);
        CardView* focused = shelf.strip->cellForIndex(2)->card();
        focused->setSelected(true); // as on the shelf: the focused card is the selected one
        focused->setFocusedCard(true);
        focused->updateElevation(false);
        focused->updateMetal();
        shelf.strip->restackCards();
        ASSERT_TRUE(waitForStillness(&shelf.window));
        const QImage shot = shelf.window.grab().toImage();
        const QString name = QStringLiteral("strip-%1").arg(QString::fromLatin1(look));
        ASSERT_TRUE(shot.save(stripShot(name)));
        ASSERT_TRUE(shelf.tabScroll->edgeFade());
        EXPECT_TRUE(shelf.tabScroll->edgeFade()->leading);
        EXPECT_TRUE(shelf.tabScroll->edgeFade()->trailing);
        // A card is drawn where its frame says.
        const QRect third
            = shelf.strip->mapFromContent(*shelf.strip->metrics().frameForIndex(3)).toRect().translated(0, 56);
        EXPECT_NE(shot.pixel(third.center()), shot.pixel(QPoint(shot.width() - 4, shot.height() - 4)))
            << name.toStdString();
        // Below the cards: the look's solid shelf colour.
        const QColor solid = ViewAppearance::resolved(&shelf.window, Colors::velmoShelfSolid());
        const QPoint below(shot.width() - 4, shot.height() - 4);
        EXPECT_TRUE(coloursNear(shotColour(shot, below), solid))
            << name.toStdString() << ": " << colourText(shotColour(shot, below)) << " for " << colourText(solid);
        // The focused card wears its ring along its edge (dark in the light look, metal in the dark ones), where a
        // card without focus shows only its outline: down the left side the two differ at most points.
        CardView* plain = shelf.strip->cellForIndex(3)->card();
        ASSERT_FALSE(plain->isFocusedCard());
        int ringed = 0;
        int points = 0;
        for (int y = focused->height() / 4; y < focused->height() * 3 / 4; ++y, ++points) {
            const QPointF onRing = focused->mapTo(&shelf.window, QPointF(1.5, y));
            const QPointF onOutline = plain->mapTo(&shelf.window, QPointF(1.5, y));
            if (colourDistance(shotColour(shot, onRing), shotColour(shot, onOutline)) > 24)
                ++ringed;
        }
        EXPECT_GT(ringed, points / 2) << name.toStdString() << ": the ring is drawn at " << ringed << " of " << points
                                      << " points";
        // The tabs' titles stand out from the header.
        const QRect tabs(shelf.tabScroll->mapTo(&shelf.window, QPoint(0, 0)), shelf.tabScroll->size());
        EXPECT_GT(inkContrast(shot, tabs, solid), 80) << name.toStdString();

        // Half way through a batch: a card inserted at 3 fades in while the cards after it slide on.
        CardView* sliding = shelf.strip->cellForIndex(3)->card();
        const int from = sliding->x();
        shelf.source.ids.insert(3, 500);
        shelf.strip->performBatchUpdates({ {}, { 3 }, {} });
        ASSERT_TRUE(shelf.strip->isAnimatingBatch());
        // The card that was third on its way to the fourth place: a third of the way there or more.
        const qreal step = shelf.strip->metrics().frameForIndex(4)->x() - shelf.strip->metrics().frameForIndex(3)->x();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sliding->x() - from >= step / 3; }, 3000));
        ASSERT_TRUE(shelf.strip->isAnimatingBatch()) << "caught before the batch ended";
        ASSERT_TRUE(shelf.window.grab().save(stripShot(name + QStringLiteral("-batch"))));
        QTRY_VERIFY_WITH_TIMEOUT(!shelf.strip->isAnimatingBatch(), 2000);
    }
}

TEST_F(CardStripScreenshots, RealWheelClicksGlideTheStripAndFittingContentPassesThem)
{
    QtScheduler clock;
    Shelf shelf(clock);
    shelf.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shelf.window));
    // Over the cards: one click of the wheel down glides the strip one step towards the end.
    const QPoint overCards = shelf.window.mapToGlobal(QPoint(500, 200));
    ASSERT_TRUE(xdotool({ "mousemove", QString::number(overCards.x()), QString::number(overCards.y()) }));
    ASSERT_TRUE(xdotool({ "click", "5" }));
    QTRY_COMPARE_WITH_TIMEOUT(shelf.scroll->offset(), 24.0, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!shelf.scroll->glide(), 3000);
    EXPECT_FALSE(shelf.scroll->tickerRunning());
    EXPECT_EQ(shelf.header->wheels, 0);

    // Over a tab row whose tabs fit: the row lets the wheel through to the header behind it.
    shelf.tabScroll->setGeometry(24, 12, 1000, 32);
    ASSERT_FALSE(shelf.tabScroll->acceptsWheel());
    const QPoint overTabs = shelf.window.mapToGlobal(QPoint(60, 28));
    ASSERT_TRUE(xdotool({ "mousemove", QString::number(overTabs.x()), QString::number(overTabs.y()) }));
    ASSERT_TRUE(xdotool({ "click", "5" }));
    QTRY_COMPARE_WITH_TIMEOUT(shelf.header->wheels, 1, 3000);
    EXPECT_EQ(shelf.tabScroll->offset(), 0);
    EXPECT_EQ(shelf.scroll->offset(), 24);
}

} // namespace

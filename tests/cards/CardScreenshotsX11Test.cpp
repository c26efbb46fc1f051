// Every kind of card on a real X server in the light, dark and night looks at both card scales, written into
// the build tree for a person to look at, with the shelf's and the cards' colours, the focus ring and the
// selection outline checked where they are drawn.
#include "CardSamples.h"
#include "cards/CardView.h"
#include "support/ShotChecks.h"
#include "support/ThemeFixture.h"
#include "theme/Colors.h"
#include "theme/ViewAppearance.h"

#include <QDir>
#include <QGridLayout>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

class CardScreenshots : public ThemeFixture {
protected:
    static QString cardShot(const QString& name)
    {
        const QString dir = QStringLiteral(VELMO_BINARY_DIR "/screenshots/cards");
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + name + QStringLiteral(".png");
    }
};

TEST_F(CardScreenshots, EveryKindInEveryLookAtBothScales)
{
    for (const char* look : kLooks) {
        VelmoTheme::apply(QString::fromLatin1(look));
        for (qreal scale : { 1.0, 0.82 }) {
            QWidget shelf;
            QPalette pal = shelf.palette();
            pal.setColor(QPalette::Window, ViewAppearance::resolved(&shelf, Colors::velmoShelfSolid()));
            shelf.setPalette(pal);
            shelf.setAutoFillBackground(true);
            auto* grid = new QGridLayout(&shelf);
            grid->setSpacing(18);
            grid->setContentsMargins(24, 24, 24, 24);
            const QList<Sample> samples = cardSamples();
            QList<CardView*> cards;
            for (qsizetype i = 0; i < samples.size() + 4; ++i) {
                auto* card = new CardView(&shelf);
                card->setFixedSize(QSize(qRound(272 * scale), qRound(292 * scale)));
                card->content() = samples[i % samples.size()].content;
                grid->addWidget(card, int(i / 5), int(i % 5));
                cards.append(card);
            }
            // The last row shows states: selected, focused, multi-selection, shortcut badge.
            const qsizetype n = samples.size();
            cards[n]->setSelected(true);
            cards[n + 1]->setSelected(true);
            cards[n + 1]->setFocusedCard(true);
            for (qsizetype i : { n + 2, n + 3 })
                cards[i]->setMultiSelecting(true);
            cards[n + 2]->setSelected(true);
            cards[n]->setShowsShortcut(true);
            cards[n]->content().shortcutIndex = 2;
            cards[n]->setShowsShortcut(false);
            cards[n]->setShowsShortcut(true);
            shelf.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&shelf));
            ASSERT_TRUE(waitForStillness(&shelf));
            const QImage shot = shelf.grab().toImage();
            const QString name = QStringLiteral("%1-%2").arg(QString::fromLatin1(look)).arg(scale == 1.0 ? 100 : 82);
            ASSERT_TRUE(shot.save(cardShot(name)));
            // The cards differ from the shelf behind them.
            const QPoint inside = cards[0]->geometry().center();
            EXPECT_NE(shot.pixel(inside), shot.pixel(QPoint(4, 4))) << name.toStdString();
            const QColor solid = ViewAppearance::resolved(&shelf, Colors::velmoShelfSolid());
            EXPECT_TRUE(coloursNear(shotColour(shot, QPointF(4, 4)), solid))
                << name.toStdString() << ": " << colourText(shotColour(shot, QPointF(4, 4))) << " for "
                << colourText(solid);
            // Down the left side: the focused card's ring and the selected card's ring differ from the edge of a
            // card at rest at most points; in the light look the focused card's ring is near black.
            const auto edgeDiffers = [&](CardView* card) {
                int differing = 0;
                int points = 0;
                for (int y = card->height() / 4; y < card->height() * 3 / 4; ++y, ++points)
                    if (colourDistance(shotColour(shot, card->mapTo(&shelf, QPointF(1.5, y))),
                            shotColour(shot, cards[0]->mapTo(&shelf, QPointF(1.5, y))))
                        > 24)
                        ++differing;
                return differing > points / 2;
            };
            EXPECT_TRUE(edgeDiffers(cards[n + 1])) << name.toStdString() << ": the focus ring";
            EXPECT_TRUE(edgeDiffers(cards[n])) << name.toStdString() << ": the selection ring";
            if (QLatin1String(look) == QLatin1String("light")) {
                const QPointF onRing = cards[n + 1]->mapTo(&shelf, QPointF(1.5, cards[n + 1]->height() / 2));
                EXPECT_LT(colourDistance(shotColour(shot, onRing), QColor(20, 20, 20)), 60)
                    << name.toStdString() << ": " << colourText(shotColour(shot, onRing));
            }
        }
    }
}

} // namespace

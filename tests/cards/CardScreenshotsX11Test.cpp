// Every kind of card on a real X server in the light, dark and night looks at both card scales, written into
// the build tree for a person to look at.
#include "CardSamples.h"
#include "cards/CardView.h"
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
            QTest::qWait(120);
            const QImage shot = shelf.grab().toImage();
            const QString name = QStringLiteral("%1-%2").arg(QString::fromLatin1(look)).arg(scale == 1.0 ? 100 : 82);
            ASSERT_TRUE(shot.save(cardShot(name)));
            // The cards differ from the shelf behind them.
            const QPoint inside = cards[0]->geometry().center();
            EXPECT_NE(shot.pixel(inside), shot.pixel(QPoint(4, 4))) << name.toStdString();
        }
    }
}

} // namespace

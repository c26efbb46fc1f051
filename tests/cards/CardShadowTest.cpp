// The card's kept picture and its cached shadow: a card that did not change paints its kept picture and blurs
// nothing, and both look as the card drawn afresh under the platform's drop shadow. Side-by-side pictures (the
// platform's drop shadow on the left, the card's own on the right) go into the build tree for a person to compare.
#include "CardSamples.h"
#include "cards/CardShadowEffect.h"
#include "cards/CardView.h"
#include "support/ShotChecks.h"
#include "support/ThemeFixture.h"
#include "theme/Colors.h"
#include "theme/ViewAppearance.h"

#include <QGraphicsDropShadowEffect>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

class CardShadowTest : public ThemeFixture {
protected:
    void SetUp() override
    {
        ThemeFixture::SetUp();
        CardShadowEffect::clearCache();
    }

    static QString cardShot(const QString& name)
    {
        const QString dir = QStringLiteral(VELMO_BINARY_DIR "/screenshots/cards");
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + name + QStringLiteral(".png");
    }

    // A patch of shelf with cards in a row: resting, hovered, selected and focused, and one that is dimmed.
    struct Row {
        explicit Row(qreal scale)
        {
            QPalette pal = shelf.palette();
            pal.setColor(QPalette::Window, ViewAppearance::resolved(&shelf, Colors::velmoShelfSolid()));
            shelf.setPalette(pal);
            shelf.setAutoFillBackground(true);
            const QSize size(qRound(272 * scale), qRound(292 * scale));
            shelf.resize(4 * (size.width() + 40) + 40, size.height() + 80);
            const QList<Sample> samples = cardSamples();
            for (int i = 0; i < 4; ++i) {
                auto* card = new CardView(&shelf);
                card->resize(size);
                card->move(40 + i * (size.width() + 40), 36);
                card->content() = samples[i * 2].content;
                card->redraw();
                cards.append(card);
            }
            cards[1]->setHovered(true);
            cards[2]->setSelected(true);
            cards[2]->setFocusedCard(true);
            cards[3]->setContentOpacity(CardView::fadedOpacity);
            for (CardView* card : std::as_const(cards))
                card->updateElevation(false);
        }
        QImage render(qreal ratio)
        {
            QImage image((QSizeF(shelf.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            shelf.render(&image);
            return image;
        }
        // The same cards under the platform's drop shadow with the same blur, colour and offset.
        void usePlatformShadows()
        {
            for (CardView* card : std::as_const(cards)) {
                const CardShadowEffect::Shadow s = card->shadowEffect()->shadow();
                auto* effect = new QGraphicsDropShadowEffect;
                effect->setBlurRadius(s.blurRadius);
                effect->setColor(s.color);
                effect->setOffset(s.offset);
                card->setGraphicsEffect(effect);
            }
        }
        QWidget shelf;
        QList<CardView*> cards;
    };

    // The largest difference of any channel between two pictures of one size, and the mean over all channels;
    // pixels inside `skip` do not count.
    static std::pair<int, double> difference(const QImage& a, const QImage& b, const QList<QRect>& skip = {})
    {
        int worst = 0;
        double sum = 0;
        const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
        for (int row = 0; row < x.height(); ++row) {
            for (int col = 0; col < x.width(); ++col) {
                if (std::any_of(skip.begin(), skip.end(), [&](const QRect& r) { return r.contains(col, row); }))
                    continue;
                const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
                for (int d : { qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q) }) {
                    worst = std::max(worst, std::abs(d));
                    sum += std::abs(d);
                }
            }
        }
        return { worst, sum / (4.0 * x.width() * x.height()) };
    }
};

TEST_F(CardShadowTest, UnchangedCardPaintsItsKeptPictureAndBlursNothing)
{
    // Waits until each card painted again after the counts before, and for what the paint queued.
    const auto paintedAgain = [](std::initializer_list<std::pair<CardView*, int>> before) {
        return QTest::qWaitFor(
                   [&] {
                       for (const auto& [card, paints] : before)
                           if (card->paintCount() <= paints)
                               return false;
                       return true;
                   },
                   5000)
            && waitPastPostedEvents();
    };
    QWidget shelf;
    shelf.resize(700, 400);
    auto* card = new CardView(&shelf);
    card->move(40, 40);
    card->content() = cardSamples().first().content;
    card->redraw();
    shelf.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shelf));
    ASSERT_TRUE(paintedAgain({ { card, 0 } }));
    const int pictures = card->pictureCount();
    const quint64 blurs = CardShadowEffect::blursMade();
    EXPECT_EQ(pictures, 1);
    EXPECT_GE(blurs, 1u);

    // Moving and repainting: new paint passes, no new picture, no new blur.
    const int paints = card->paintCount();
    for (int x : { 60, 90, 130 }) {
        card->move(x, 40);
        card->update();
        QCoreApplication::processEvents();
    }
    EXPECT_GT(card->paintCount(), paints);
    EXPECT_EQ(card->pictureCount(), pictures);
    EXPECT_EQ(CardShadowEffect::blursMade(), blurs);

    // A second resting card of the same look and size shares the shadow.
    auto* other = new CardView(&shelf);
    other->move(380, 40);
    other->show();
    ASSERT_TRUE(paintedAgain({ { other, 0 } }));
    EXPECT_EQ(CardShadowEffect::blursMade(), blurs);

    // What the card shows changes: one new picture of that card only. Its selection ring casts a shadow of its
    // own; back at rest, the resting shadow comes from the cache again.
    card->setSelected(true);
    card->updateElevation(false);
    ASSERT_TRUE(paintedAgain({ { card, card->paintCount() } }));
    EXPECT_EQ(card->pictureCount(), pictures + 1);
    EXPECT_EQ(other->pictureCount(), 1);
    card->setSelected(false);
    card->updateElevation(false);
    const quint64 selectedBlurs = CardShadowEffect::blursMade();
    ASSERT_TRUE(paintedAgain({ { card, card->paintCount() } }));
    EXPECT_EQ(card->pictureCount(), pictures + 2);
    EXPECT_EQ(CardShadowEffect::blursMade(), selectedBlurs);

    // A new look draws both cards afresh, with new shadows.
    const int cardPaints = card->paintCount();
    const int otherPaints = other->paintCount();
    VelmoTheme::apply(QStringLiteral("night"));
    ASSERT_TRUE(paintedAgain({ { card, cardPaints }, { other, otherPaints } }));
    EXPECT_EQ(card->pictureCount(), pictures + 3);
    EXPECT_EQ(other->pictureCount(), 2);
    EXPECT_GT(CardShadowEffect::blursMade(), selectedBlurs);
}

TEST_F(CardShadowTest, KeptPictureFollowsSizeAndPixelRatio)
{
    CardView card;
    card.content() = cardSamples().first().content;
    card.redraw();
    card.shadowEffect()->setEnabled(false);
    // Scales at which the card's size is whole pixels, so the fresh drawing scales both axes alike.
    for (qreal scale : { 1.0, 0.75 }) {
        card.resize(qRound(272 * scale), qRound(292 * scale));
        for (qreal ratio : { 1.0, 2.0 }) {
            QImage shot((QSizeF(card.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            shot.setDevicePixelRatio(ratio);
            shot.fill(Qt::transparent);
            card.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
            const auto [worst, mean]
                = difference(shot, card.renderImage(scale, ratio).copy(QRect(QPoint(), shot.size())));
            SCOPED_TRACE(testing::Message() << "scale " << scale << " ratio " << ratio);
            EXPECT_LE(worst, 2);
            EXPECT_LT(mean, 0.05);
        }
    }
}

TEST_F(CardShadowTest, ShadowLooksAsThePlatformDropShadowInEveryLook)
{
    for (const char* look : kLooks) {
        VelmoTheme::apply(QString::fromLatin1(look));
        for (qreal ratio : { 1.0, 2.0 }) {
            Row own(1.0);
            const QImage after = own.render(ratio);
            Row platform(1.0);
            platform.usePlatformShadows();
            const QImage before = platform.render(ratio);

            QImage side(QSize(after.width() * 2 + 8, after.height()), QImage::Format_ARGB32_Premultiplied);
            side.fill(Qt::magenta);
            {
                QPainter p(&side);
                QImage left = before, right = after; // pixel for pixel
                left.setDevicePixelRatio(1);
                right.setDevicePixelRatio(1);
                p.drawImage(0, 0, left);
                p.drawImage(after.width() + 8, 0, right);
            }
            side.setDevicePixelRatio(1);
            const QString name = QStringLiteral("shadows-%1-%2x").arg(QString::fromLatin1(look)).arg(ratio);
            ASSERT_TRUE(side.save(cardShot(name)));
            // Where they differ, eight times as strong.
            QImage diff(after.size(), QImage::Format_RGB32);
            const QImage x = before.convertToFormat(QImage::Format_ARGB32),
                         y = after.convertToFormat(QImage::Format_ARGB32);
            for (int row = 0; row < diff.height(); ++row)
                for (int col = 0; col < diff.width(); ++col) {
                    const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
                    const int d = std::max({ std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
                    diff.setPixel(col, row, qRgb(std::min(255, 8 * d), std::min(255, 8 * d), std::min(255, 8 * d)));
                }
            ASSERT_TRUE(diff.save(cardShot(name + QStringLiteral("-difference"))));
            if (ratio != 1.0)
                continue; // the platform blurs in device pixels, so at 2x its shadow is half as wide
            // The shadow around the cards, where it falls on the shelf. Under a translucent card the platform's
            // shadow also carries the card's text and pictures, blurred; the card's own is cast by its surface.
            QList<QRect> cards;
            for (CardView* card : std::as_const(own.cards))
                cards.append(card->geometry());
            const auto [worst, mean] = difference(before, after, cards);
            SCOPED_TRACE(name.toStdString());
            EXPECT_LE(worst, 12);
            EXPECT_LT(mean, 0.6);
        }
    }
}

} // namespace

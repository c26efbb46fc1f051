// Cards entering over the strip: hidden while their picture rises in, shown again at rest, and a picture
// that stands exactly where the card stood and moves down by its rise.
#include "shelf/CardEntryOverlay.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace velmo {
namespace {

    class RedCard final : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
    };

    struct Fixture {
        Fixture()
        {
            strip.resize(300, 200);
            strip.setAttribute(Qt::WA_NoSystemBackground);
            card = new RedCard(&strip);
            card->setGeometry(20, 20, 100, 100);
            other = new RedCard(&strip);
            other->setGeometry(140, 20, 100, 100);
            overlay = new CardEntryOverlay(&strip);
            strip.show();
        }
        // The overlay's own picture, on white.
        QImage picture()
        {
            QImage image(strip.size(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            overlay->render(&image);
            return image;
        }
        QWidget strip;
        RedCard* card;
        RedCard* other;
        CardEntryOverlay* overlay;
    };

    TEST(CardEntryOverlayTest, ACardRisesThroughItsPictureAndComesBackAtRest)
    {
        Fixture f;
        f.overlay->setEntry(f.card, { 0, 14 });
        EXPECT_TRUE(f.card->isHidden());
        EXPECT_TRUE(f.overlay->isVisible());
        EXPECT_EQ(f.picture().pixel(70, 70), qRgb(255, 255, 255)); // waiting: invisible

        f.overlay->setEntry(f.card, { 1, 14 });
        const QImage low = f.picture();
        EXPECT_EQ(low.pixel(70, 25), qRgb(255, 255, 255)); // the top 14 points are still empty
        EXPECT_EQ(low.pixel(70, 40), qRgb(255, 0, 0));
        EXPECT_EQ(low.pixel(70, 130), qRgb(255, 0, 0)); // and it reaches 14 below the card

        f.overlay->setEntry(f.card, { 0.5, 0 });
        const QRgb half = f.picture().pixel(70, 25);
        EXPECT_GT(qGreen(half), 100);
        EXPECT_LT(qGreen(half), 160);

        f.overlay->setEntry(f.card, {});
        EXPECT_FALSE(f.card->isHidden());
        EXPECT_EQ(f.overlay->enteringCount(), 0);
        EXPECT_TRUE(f.overlay->isHidden());
    }

    TEST(CardEntryOverlayTest, ClearingShowsEveryCardAgain)
    {
        Fixture f;
        f.overlay->setEntry(f.card, { 0.3, 5 });
        f.overlay->setEntry(f.other, { 0, 14 });
        f.overlay->setEntry(f.other, {}); // one card at rest leaves the other entering
        EXPECT_FALSE(f.other->isHidden());
        EXPECT_TRUE(f.card->isHidden());
        delete f.other; // a card that went meanwhile
        f.overlay->setEntry(f.card, { 0.6, 3 });
        f.overlay->clear();
        EXPECT_FALSE(f.card->isHidden());
        EXPECT_TRUE(f.overlay->isHidden());
        f.overlay->setEntry(nullptr, { 0, 14 });
        EXPECT_EQ(f.overlay->enteringCount(), 0);
    }

} // namespace
} // namespace velmo

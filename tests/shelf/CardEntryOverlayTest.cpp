// Cards entering over the strip: hidden while their picture rises in, shown again at rest or when they
// leave the entering set, and a picture that stands exactly where the card stands, lower by its rise.
#include "shelf/strip/CardEntryOverlay.h"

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
        f.overlay->setEntries({ { f.card, { 0, 14 } } });
        EXPECT_TRUE(f.card->isHidden());
        EXPECT_TRUE(f.overlay->isVisible());
        EXPECT_EQ(f.picture().pixel(70, 70), qRgb(255, 255, 255)); // waiting: invisible

        f.overlay->setEntries({ { f.card, { 1, 14 } } });
        const QImage low = f.picture();
        EXPECT_EQ(low.pixel(70, 25), qRgb(255, 255, 255)); // the top 14 points are still empty
        EXPECT_EQ(low.pixel(70, 40), qRgb(255, 0, 0));
        EXPECT_EQ(low.pixel(70, 130), qRgb(255, 0, 0)); // and it reaches 14 below the card

        f.card->show(); // the strip shows it again (a reload) and moves it: it stays hidden, drawn at its place
        f.card->move(20, 40);
        f.overlay->setEntries({ { f.card, { 0.5, 0 } } });
        EXPECT_TRUE(f.card->isHidden());
        const QImage half = f.picture();
        EXPECT_EQ(half.pixel(70, 25), qRgb(255, 255, 255));
        EXPECT_GT(qGreen(half.pixel(70, 45)), 100);
        EXPECT_LT(qGreen(half.pixel(70, 45)), 160);

        f.overlay->setEntries({ { f.card, {} } });
        EXPECT_FALSE(f.card->isHidden());
        EXPECT_EQ(f.overlay->enteringCount(), 0);
        EXPECT_TRUE(f.overlay->isHidden());
    }

    // A card that leaves the entering set (its cell now shows another item) is shown again, not lost.
    TEST(CardEntryOverlayTest, CardsLeftOutAreShownAgain)
    {
        Fixture f;
        f.overlay->setEntries({ { f.card, { 0.3, 5 } }, { f.other, { 0, 14 } } });
        EXPECT_TRUE(f.other->isHidden());
        f.overlay->setEntries({ { f.card, { 0.6, 3 } } });
        EXPECT_FALSE(f.other->isHidden());
        EXPECT_TRUE(f.card->isHidden());
        delete f.other; // a card that went meanwhile
        f.overlay->setEntries({ { f.card, { 0.8, 1 } }, { nullptr, { 0, 14 } } });
        EXPECT_EQ(f.overlay->enteringCount(), 1);
        f.overlay->clear();
        EXPECT_FALSE(f.card->isHidden());
        EXPECT_TRUE(f.overlay->isHidden());
    }

} // namespace
} // namespace velmo

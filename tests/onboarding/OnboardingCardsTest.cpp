#include "onboarding/OnboardingCards.h"
#include "cards/CardView.h"
#include "support/FakeScheduler.h"
#include "support/ThemeFixture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

    class OnboardingCardsFixture : public ThemeFixture {
    protected:
        OnboardingCards* show(const QString& picture = OnboardingCards::defaultPicture)
        {
            auto* cards = new OnboardingCards(scheduler, picture, &window);
            cards->resize(cards->sizeHint());
            window.resize(cards->sizeHint());
            window.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
            return cards;
        }
        FakeScheduler scheduler;
        CanvasWidget window;
    };

    TEST_F(OnboardingCardsFixture, TheCardsRiseInOneAfterTheOtherAndOnlyThePhotoIsSelected)
    {
        OnboardingCards* cards = show();
        EXPECT_EQ(cards->shown(), 0);
        EXPECT_FALSE(cards->textCard()->isVisible());
        scheduler.advance(std::chrono::milliseconds(299));
        EXPECT_EQ(cards->shown(), 0);
        scheduler.advance(std::chrono::milliseconds(1));
        EXPECT_EQ(cards->shown(), 1);
        EXPECT_TRUE(cards->textCard()->isVisible());
        // The text card starts 20 lower and rises into place while it fades in; the photo waits below, hidden.
        // The card fades its own drawing, with no effect that would sit inside the sliding page's.
        EXPECT_EQ(cards->textCard()->y(), 20);
        EXPECT_LT(cards->textCard()->contentOpacity(), 0.5);
        EXPECT_EQ(cards->textCard()->graphicsEffect(), nullptr);
        QTRY_COMPARE(cards->textCard()->y(), 0);
        QTRY_COMPARE(cards->textCard()->contentOpacity(), 1.0);
        EXPECT_EQ(cards->photoCard()->y(), 20);
        scheduler.advance(std::chrono::milliseconds(160));
        EXPECT_EQ(cards->shown(), 2);
        QTRY_COMPARE(cards->photoCard()->geometry(), QRect(272 + 28, 0, 272, 292));
        EXPECT_EQ(cards->photoCard()->graphicsEffect(), nullptr);
        EXPECT_TRUE(cards->photoCard()->isSelected());
        EXPECT_TRUE(cards->photoCard()->isFocusedCard());
        EXPECT_FALSE(cards->textCard()->isSelected());
        EXPECT_FALSE(cards->photoCard()->thumbnail().isNull());
        EXPECT_FALSE(cards->textCard()->content().sourceIcon.isNull());
        EXPECT_FALSE(cards->photoCard()->content().sourceIcon.isNull());
        EXPECT_EQ(scheduler.pendingCount(), 0u);
    }

    TEST_F(OnboardingCardsFixture, ReduceMotionShowsBothAtOnceAndAMissingPictureStillDrawsTheCard)
    {
        m_desktop.setReduceMotion(true);
        OnboardingCards* cards = show(QStringLiteral(":/onboarding/no-such-picture.jpg"));
        EXPECT_EQ(cards->shown(), 2);
        EXPECT_EQ(scheduler.pendingCount(), 0u);
        EXPECT_EQ(cards->textCard()->pos(), QPoint(0, 0));
        EXPECT_EQ(cards->photoCard()->pos(), QPoint(272 + 28, 0));
        EXPECT_TRUE(cards->photoCard()->thumbnail().isNull());
        EXPECT_TRUE(cards->photoCard()->isVisible());
        const QImage picture = cards->photoCard()->grab().toImage();
        EXPECT_FALSE(picture.isNull());
        EXPECT_EQ(cards->photoCard()->content().title, QStringLiteral("Glass study"));
    }

    // The image reader's allocation limit holds for every reader of the process: the guide reads its picture
    // within the program's one limit and sets none of its own, so a copied picture that needs more than a small
    // bound (a 5000 × 5000 JPEG, 100 MB decoded) still opens after the guide has shown its cards.
    TEST_F(OnboardingCardsFixture, AfterTheGuideLoadsItsPicturesLargePicturesStillDecode)
    {
        QImage large(5000, 5000, QImage::Format_RGB32);
        large.fill(QColor(30, 120, 200));
        QByteArray jpeg;
        QBuffer out(&jpeg);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_TRUE(large.save(&out, "JPEG", 80));
        const auto decodedSize = [&] {
            QBuffer in(&jpeg);
            in.open(QIODevice::ReadOnly);
            return QImageReader(&in).read().size();
        };
        ASSERT_EQ(decodedSize(), QSize(5000, 5000));

        OnboardingCards* cards = show();
        scheduler.advance(std::chrono::milliseconds(460));
        ASSERT_FALSE(cards->photoCard()->thumbnail().isNull());
        EXPECT_EQ(decodedSize(), QSize(5000, 5000));
    }

} // namespace
} // namespace velmo::test

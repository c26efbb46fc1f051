// What a hidden shelf gives back: a while after the hide the cards' pictures and the window's pixels go, a
// show in between keeps them, and the next show draws the whole window and its cards again.
#include "shelf/ShelfMemoryRelease.h"
#include "cards/CardView.h"
#include "support/FakeScheduler.h"

#include <QBackingStore>
#include <QPixmapCache>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace velmo {
namespace {

    class ShelfMemoryReleaseTest : public ::testing::Test {
    protected:
        ShelfMemoryReleaseTest()
        {
            window.setAttribute(Qt::WA_TranslucentBackground);
            window.resize(600, 300);
            card->setGeometry(20, 20, 200, 220);
        }
        void showAndPaint()
        {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            QTest::qWait(30);
        }

        test::FakeScheduler scheduler;
        QWidget window;
        CardView* card = new CardView(&window);
        ShelfMemoryRelease release { window, scheduler };
        QSignalSpy releasing { &release, &ShelfMemoryRelease::releasing };
    };

    TEST_F(ShelfMemoryReleaseTest, AWhileAfterTheHideThePicturesGoAndTheNextShowDrawsThemAgain)
    {
        showAndPaint();
        const int drawn = card->pictureCount();
        ASSERT_GE(drawn, 1);
        ASSERT_EQ(window.backingStore()->size(), window.size());

        window.hide();
        scheduler.advance(ShelfMemoryRelease::releaseDelay - 1ms);
        EXPECT_EQ(release.releases(), 0);
        scheduler.advance(1ms);
        EXPECT_EQ(release.releases(), 1);
        EXPECT_EQ(releasing.count(), 1);
        EXPECT_LT(window.backingStore()->size().width(), 2);

        // The whole window is painted again at its own size, the card drawn anew.
        showAndPaint();
        EXPECT_EQ(window.backingStore()->size(), window.size());
        EXPECT_EQ(card->pictureCount(), drawn + 1);
        const QImage shown = window.grab().toImage();
        EXPECT_EQ(shown.size(), window.size() * window.devicePixelRatio());
    }

    TEST_F(ShelfMemoryReleaseTest, AShowBeforeTheReleaseKeepsEverything)
    {
        showAndPaint();
        const int drawn = card->pictureCount();
        window.hide();
        scheduler.advance(ShelfMemoryRelease::releaseDelay / 2);
        showAndPaint();
        scheduler.advance(ShelfMemoryRelease::releaseDelay * 2);
        EXPECT_EQ(release.releases(), 0);
        EXPECT_EQ(releasing.count(), 0);
        EXPECT_EQ(card->pictureCount(), drawn);
        EXPECT_EQ(window.backingStore()->size(), window.size());

        // Nothing is released from a shown window, even when asked.
        release.release();
        EXPECT_EQ(release.releases(), 0);
    }

    TEST_F(ShelfMemoryReleaseTest, AShelfThatStartsHiddenReleasesTooAndQtsPixmapCacheEmpties)
    {
        // Built hidden, as at a login launch.
        QPixmapCache::insert(QStringLiteral("velmo-release-test"), QPixmap(16, 16));
        scheduler.advance(ShelfMemoryRelease::releaseDelay);
        EXPECT_EQ(release.releases(), 1);
        QPixmap found;
        EXPECT_FALSE(QPixmapCache::find(QStringLiteral("velmo-release-test"), &found));

        // A shown shelf that drew its first frame empties it as well.
        showAndPaint();
        QPixmapCache::insert(QStringLiteral("velmo-release-test"), QPixmap(16, 16));
        release.settle();
        EXPECT_FALSE(QPixmapCache::find(QStringLiteral("velmo-release-test"), &found));
    }

    // The platform's effects leave a copy of each card they draw in Qt's pixmap cache, whose flush timer then wakes
    // an idle program. A shown shelf empties the cache right after every frame it draws, with no timer of its own,
    // and leaves it alone between frames.
    TEST_F(ShelfMemoryReleaseTest, AShownShelfEmptiesQtsPixmapCacheAfterEachFrameWithoutATimer)
    {
        showAndPaint();
        const QString key = QStringLiteral("velmo-release-frame-test");
        QPixmap found;
        for (const bool paint : { false, true, true }) {
            SCOPED_TRACE(paint ? "after a frame" : "no frame");
            QPixmapCache::insert(key, QPixmap(16, 16));
            if (paint)
                card->repaint();
            QCoreApplication::sendPostedEvents();
            EXPECT_EQ(QPixmapCache::find(key, &found), !paint);
            EXPECT_EQ(scheduler.pendingCount(), 0u) << "a shown shelf waits for nothing";
            QPixmapCache::remove(key);
        }
    }

} // namespace
} // namespace velmo

#include "app/model/DemoHistory.h"
#include "model/ClipPresentation.h"
#include "store/HistoryStore.h"
#include "support/TempDir.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace velmo;

namespace {

class DemoHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = HistoryStore::open(m_dir.filePath("history.sqlite"), StorePolicy(1000, qint64(1) << 34, 3650))
                          .takeResult();
        ASSERT_TRUE(opened.has_value());
        m_store = std::move(*opened);
        QImage mountain(800, 500, QImage::Format_RGB32);
        mountain.fill(QColor(90, 120, 160));
        ASSERT_TRUE(mountain.save(m_dir.filePath("SampleMountain.png"), "PNG"));
    }
    QList<Clip> seed(const QString& picture, int* refreshes = nullptr)
    {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        DemoHistory demo(*m_store, picture, m_dir.path(), [now] { return now; });
        QSignalSpy refreshed(&demo, &DemoHistory::refreshWanted);
        QSignalSpy failed(&demo, &DemoHistory::storeFailed);
        auto done = demo.seed();
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 20'000));
        EXPECT_EQ(failed.count(), 0);
        if (refreshes)
            *refreshes = int(refreshed.count());
        auto page = m_store->query(ClipQuery {}).result();
        EXPECT_TRUE(page.has_value());
        return page ? *page : QList<Clip> {};
    }

    test::TempDir m_dir;
    std::unique_ptr<HistoryStore> m_store;
};

} // namespace

TEST_F(DemoHistoryTest, SixItemsNewestFirstWithOnlyTheColourSaved)
{
    int refreshes = 0;
    const QList<Clip> clips = seed(m_dir.filePath("SampleMountain.png"), &refreshes);
    EXPECT_EQ(refreshes, 1);
    ASSERT_EQ(clips.size(), 6);
    struct Expected {
        ClipPresentation presentation;
        QString sourceID;
        int age;
    };
    const Expected expected[] = {
        { ClipPresentation::text, "demo.Notes", 120 },
        { ClipPresentation::image, "demo.photos", 720 },
        { ClipPresentation::link, "demo.Safari", 1680 },
        { ClipPresentation::color, "demo.Design", 2520 },
        { ClipPresentation::code, "demo.Kate", 3600 },
        { ClipPresentation::file, "demo.finder", 7200 },
    };
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ClipPresentations::classify(clips[i]), expected[i].presentation);
        EXPECT_EQ(clips[i].sourceID, expected[i].sourceID);
        EXPECT_EQ(clips[i].lastCopied.secsTo(now), expected[i].age);
        EXPECT_EQ(clips[i].saved, expected[i].presentation == ClipPresentation::color);
    }
    const QString pdf = m_dir.filePath(DemoHistory::pdfName);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
}

TEST_F(DemoHistoryTest, FiveItemsWithoutTheSamplePicture)
{
    for (const QString& picture : { m_dir.filePath("absent.png"), QString() }) {
        m_store->eraseHistory().waitForFinished();
        const QList<Clip> clips = seed(picture);
        ASSERT_EQ(clips.size(), 5);
        for (const Clip& clip : clips)
            EXPECT_NE(clip.sourceID, "demo.photos");
    }
}

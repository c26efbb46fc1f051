#include "app/services/LinkMetaService.h"
#include "app/model/CopyPaste.h"
#include "store/HistoryStore.h"
#include "support/EventMarkers.h"
#include "support/FakeLinkPreviews.h"
#include "support/FutureWaits.h"
#include "support/TempDir.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

LinkMeta goodMeta(const QString& title)
{
    LinkMeta meta;
    meta.title = title;
    meta.site = "example.com";
    meta.ok = true;
    return meta;
}

class LinkMetaServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = HistoryStore::open(m_dir.filePath("history.sqlite"), StorePolicy(1000, qint64(1) << 34, 3650))
                          .takeResult();
        ASSERT_TRUE(opened.has_value());
        m_store = std::move(*opened);
    }
    Clip link(const QString& text)
    {
        const ClipboardPayload payload({ { Representation { "public.utf8-plain-text", text.toUtf8() } } });
        const QString id = stored(m_store->insert(payload, "Browser", "browser", QDateTime::currentDateTime()));
        for (const Clip& c : stored(m_store->query(ClipQuery {})))
            if (c.id == id)
                return c;
        ADD_FAILURE() << "no such item";
        return {};
    }
    // Lets queued continuations run until the condition holds.
    bool settle(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10'000); }

    test::TempDir m_dir;
    std::unique_ptr<HistoryStore> m_store;
    test::FakeLinkPreviews m_previews;
    BoundedCache<LinkMeta> m_cache { CopyPaste::linkMetaCacheCost, CopyPaste::linkMetaCacheCount };
    bool m_on = true;
};

} // namespace

TEST_F(LinkMetaServiceTest, AddressesAreTrimmedAndTextThatIsNoUrlCausesNothing)
{
    struct Case {
        QString text;
        std::optional<QString> url;
    };
    const Case cases[] = {
        { "  https://example.com/a \n", "https://example.com/a" },
        { "mailto:someone@example.com", "mailto:someone@example.com" },
        { "   just some words   ", std::nullopt },
        { "\n\t ", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases) {
        const auto url = LinkMetaService::address(c.text);
        EXPECT_EQ(url.has_value(), c.url.has_value()) << c.text.toStdString();
        if (url && c.url) {
            EXPECT_EQ(url->toString(), *c.url);
        }
    }
}

TEST_F(LinkMetaServiceTest, NewLinkIsFetchedOnceSnapshottedInTheForegroundAndStored)
{
    LinkMetaService service(*m_store, m_previews, m_cache, false, [this] { return m_on; });
    QSignalSpy refreshes(&service, &LinkMetaService::refreshWanted);
    const Clip clip = link("  https://example.com/page\n");
    service.fetchLinkMeta(clip.id, clip.preview);
    service.fetchLinkMeta(clip.id, clip.preview); // a second capture while the first fetch runs
    ASSERT_TRUE(settle([&] { return m_previews.fetches.size() == 1; }));
    EXPECT_EQ(m_previews.fetches[0].url, QUrl("https://example.com/page"));
    m_previews.answer(0, goodMeta("A page"));
    ASSERT_TRUE(settle([&] { return m_previews.snapshots.size() == 1; }));
    EXPECT_FALSE(m_previews.snapshots[0].backfill);
    m_previews.answerSnapshot(0, { false, QByteArray("jpeg bytes") });
    ASSERT_TRUE(settle([&] { return refreshes.count() == 1; }));
    EXPECT_FALSE(service.fetching(clip.id));
    const auto row = stored(m_store->linkMeta(clip.id));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title, "A page");
    EXPECT_EQ(row->image, QByteArray("jpeg bytes"));

    // Captured again: the good row costs no network access and no reload.
    service.clearCache();
    service.fetchLinkMeta(clip.id, clip.preview);
    ASSERT_TRUE(settle([&] { return !service.fetching(clip.id); }));
    EXPECT_EQ(m_previews.fetches.size(), 1);
    EXPECT_EQ(refreshes.count(), 1);
}

TEST_F(LinkMetaServiceTest, AMailtoAddressIsRefusedStoredAsFailedAndCausesNoReload)
{
    LinkMetaService service(*m_store, m_previews, m_cache, false, [this] { return m_on; });
    QSignalSpy refreshes(&service, &LinkMetaService::refreshWanted);
    const Clip clip = link("mailto:someone@example.com");
    service.fetchLinkMeta(clip.id, clip.preview);
    ASSERT_TRUE(settle([&] { return !service.fetching(clip.id); }));
    ASSERT_TRUE(settle([&] { return stored(m_store->linkMeta(clip.id)).has_value(); }));
    EXPECT_FALSE(stored(m_store->linkMeta(clip.id))->ok);
    EXPECT_TRUE(m_previews.snapshots.isEmpty());
    EXPECT_EQ(refreshes.count(), 0);
    // A failed row is answered unchanged and starts no new fetch from here.
    service.clearCache();
    const auto meta = waitForResult(service.linkMeta(clip), 10'000);
    ASSERT_TRUE(meta);
    EXPECT_FALSE(meta->ok);
    EXPECT_EQ(m_previews.fetches.size(), 1);
}

TEST_F(LinkMetaServiceTest, AFailedFetchNeverReplacesGoodMetadata)
{
    LinkMetaService service(*m_store, m_previews, m_cache, false, [this] { return m_on; });
    const Clip clip = link("https://example.com/good");
    service.fetchLinkMeta(clip.id, clip.preview);
    ASSERT_TRUE(settle([&] { return m_previews.fetches.size() == 1; }));
    // Meanwhile good metadata with a picture reaches the store by another road.
    LinkMeta good = goodMeta("Good");
    good.image = QByteArray("picture");
    stored(m_store->setLinkMeta(good, clip.id, QDateTime::currentDateTime()));
    m_previews.answer(0, LinkMeta {});
    ASSERT_TRUE(settle([&] { return !service.fetching(clip.id) && service.cached(clip.id).has_value(); }));
    EXPECT_TRUE(stored(m_store->linkMeta(clip.id))->ok);
    EXPECT_TRUE(service.cached(clip.id)->ok);
    EXPECT_EQ(service.cached(clip.id)->title, "Good");
}

TEST_F(LinkMetaServiceTest, ADroppedBackgroundSnapshotIsAskedAgainOnceAndAnEmptyOneNever)
{
    LinkMetaService service(*m_store, m_previews, m_cache, false, [this] { return m_on; });
    QSignalSpy refreshes(&service, &LinkMetaService::refreshWanted);
    const Clip clip = link("https://example.com/no-picture");
    stored(m_store->setLinkMeta(goodMeta("No picture"), clip.id, QDateTime::currentDateTime()));

    EXPECT_TRUE(waitForResult(service.linkMeta(clip), 10'000));
    ASSERT_EQ(m_previews.snapshots.size(), 1);
    EXPECT_TRUE(m_previews.snapshots[0].backfill);
    waitForResult(service.linkMeta(clip), 10'000); // already asked: no second request
    EXPECT_EQ(m_previews.snapshots.size(), 1);
    m_previews.answerSnapshot(0, { true, std::nullopt });
    ASSERT_TRUE(settle([&] {
        waitForResult(service.linkMeta(clip), 10'000);
        return m_previews.snapshots.size() == 2;
    }));
    FutureMarker empty(m_previews.snapshots[1].promise->future());
    m_previews.answerSnapshot(1, { false, std::nullopt });
    ASSERT_TRUE(empty.wait());
    waitForResult(service.linkMeta(clip), 10'000);
    EXPECT_EQ(m_previews.snapshots.size(), 2);
    EXPECT_EQ(refreshes.count(), 0);
}

TEST_F(LinkMetaServiceTest, ASnapshotPictureIsStoredReloadsOnceAndIsServedFromTheCache)
{
    LinkMetaService service(*m_store, m_previews, m_cache, false, [this] { return m_on; });
    QSignalSpy refreshes(&service, &LinkMetaService::refreshWanted);
    const Clip clip = link("https://example.com/shot");
    stored(m_store->setLinkMeta(goodMeta("Shot"), clip.id, QDateTime::currentDateTime()));
    waitForResult(service.linkMeta(clip), 10'000);
    ASSERT_EQ(m_previews.snapshots.size(), 1);
    m_previews.answerSnapshot(0, { false, QByteArray("jpeg") });
    ASSERT_TRUE(settle([&] { return refreshes.count() == 1; }));
    const auto meta = waitForResult(service.linkMeta(clip), 10'000);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->image, QByteArray("jpeg"));
    EXPECT_EQ(m_previews.snapshots.size(), 1);
}

TEST_F(LinkMetaServiceTest, PreviewsOffOrTheDemoFetchNothingButStillAnswerStoredRows)
{
    const Clip clip = link("https://example.com/stored");
    const Clip fresh = link("https://example.com/fresh");
    stored(m_store->setLinkMeta(goodMeta("Stored"), clip.id, QDateTime::currentDateTime()));
    for (const bool demo : { false, true }) {
        m_on = demo; // the demo fetches nothing even with previews on
        LinkMetaService service(*m_store, m_previews, m_cache, demo, [this] { return m_on; });
        EXPECT_TRUE(waitForResult(service.linkMeta(clip), 10'000));
        EXPECT_FALSE(waitForResult(service.linkMeta(fresh), 10'000));
        if (demo) {
            service.fetchLinkMeta(fresh.id, fresh.preview); // the capture road's call, which the demo ignores
        }
        // A fetch would begin after a read of the history, which answers in order: once a later read has been
        // answered and its continuations have run, any fetch would have been asked for.
        stored(m_store->linkMeta(fresh.id));
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(m_previews.fetches.isEmpty());
        EXPECT_TRUE(m_previews.snapshots.isEmpty());
    }
}

TEST_F(LinkMetaServiceTest, AServiceDestroyedWithAStoreReadOrAFetchPendingRunsNothingAndItsAnswerEnds)
{
    const Clip clip = link("https://example.com/gone");
    // A store read pending: the answer handed out ends cancelled instead of waiting for a service that is gone.
    auto service = std::make_unique<LinkMetaService>(*m_store, m_previews, m_cache, false, [this] { return m_on; });
    const QFuture<std::optional<LinkMeta>> answer = service->linkMeta(clip);
    service.reset();
    ASSERT_TRUE(settle([&] { return answer.isFinished(); }));
    EXPECT_TRUE(answer.isCanceled());

    // A fetch pending when the service goes, answered afterwards: nothing is stored and nothing runs.
    service = std::make_unique<LinkMetaService>(*m_store, m_previews, m_cache, false, [this] { return m_on; });
    service->fetchLinkMeta(clip.id, clip.preview);
    ASSERT_TRUE(settle([&] { return m_previews.fetches.size() == 1; }));
    service.reset();
    FutureMarker lateFetch(m_previews.fetches[0].promise->future());
    m_previews.answer(0, goodMeta("Too late"));
    ASSERT_TRUE(lateFetch.wait());
    EXPECT_TRUE(m_previews.snapshots.isEmpty());
    EXPECT_FALSE(stored(m_store->linkMeta(clip.id)).has_value());

    // A snapshot pending the same way.
    service = std::make_unique<LinkMetaService>(*m_store, m_previews, m_cache, false, [this] { return m_on; });
    service->fetchLinkMeta(clip.id, clip.preview);
    ASSERT_TRUE(settle([&] { return m_previews.fetches.size() == 2; }));
    m_previews.answer(1, goodMeta("Without a picture"));
    ASSERT_TRUE(settle([&] { return m_previews.snapshots.size() == 1; }));
    service.reset();
    FutureMarker lateSnapshot(m_previews.snapshots[0].promise->future());
    m_previews.answerSnapshot(0, { false, QByteArray("jpeg bytes") });
    ASSERT_TRUE(lateSnapshot.wait());
    EXPECT_FALSE(stored(m_store->linkMeta(clip.id)).has_value());
}

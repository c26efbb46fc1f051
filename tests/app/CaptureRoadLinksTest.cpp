// The capture road hands a newly stored link to the link metadata service only while link previews are on;
// the stored answer reloads the list, and a copy that is no link starts nothing.
#include "app/model/CopyPaste.h"
#include "app/services/LinkMetaService.h"
#include "support/AppModelFixture.h"
#include "support/FakeLinkPreviews.h"

using namespace velmo;
using namespace velmo::test;

namespace {

class CaptureRoadLinksTest : public AppModelFixture {
protected:
    AppModel& linkedModel(bool previews)
    {
        defaults.setValue(QStringLiteral("captureEnabled"), true);
        defaults.setValue(QStringLiteral("linkPreviews"), previews);
        AppModel& m = make();
        links = std::make_unique<LinkMetaService>(
            *store, previews_, m.paste().linkMetaCache(), false, [this] { return prefs->shelf().linkPreviews(); });
        m.capture().setLinkMeta(links.get());
        return m;
    }

    FakeLinkPreviews previews_;
    std::unique_ptr<LinkMetaService> links;
};

} // namespace

TEST_F(CaptureRoadLinksTest, aLinkCopiedWithPreviewsOffStartsNoFetch)
{
    linkedModel(false);
    copy(QStringLiteral("https://example.com/off"));
    EXPECT_TRUE(storedTexts().contains(QStringLiteral("https://example.com/off")));
    EXPECT_TRUE(previews_.fetches.isEmpty());
}

TEST_F(CaptureRoadLinksTest, aLinkCopiedWithPreviewsOnIsFetchedStoredAndShown)
{
    AppModel& m = linkedModel(true);
    copy(QStringLiteral("just a few words"));
    copy(QStringLiteral("  https://example.com/on  "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return previews_.fetches.size() == 1; }, 10'000));
    EXPECT_EQ(previews_.fetches.first().url, QUrl(QStringLiteral("https://example.com/on")));

    LinkMeta meta;
    meta.title = QStringLiteral("On the page");
    meta.image = QByteArray("jpeg bytes");
    meta.ok = true;
    const int reloadsBefore = int(changes->count());
    previews_.answer(0, meta);
    settle();
    const QString id = m.history().clips().first().id;
    ASSERT_TRUE(QTest::qWaitFor([&] { return links->cached(id).has_value(); }, 10'000));
    EXPECT_EQ(links->cached(id)->title, QStringLiteral("On the page"));
    const auto row = storeValue(store->linkMeta(id));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title, QStringLiteral("On the page"));
    settle();
    EXPECT_GT(changes->count(), reloadsBefore);

    // Turned off, a new link is stored and not fetched.
    prefs->shelf().setLinkPreviews(false);
    copy(QStringLiteral("https://example.com/later"));
    EXPECT_EQ(previews_.fetches.size(), 1);
}

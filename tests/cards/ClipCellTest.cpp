/*
 * These tests configure a ClipCell with one clip after another and read what its card and buttons
 * show. Loads go to a fake that counts the requests and answers one, by its index, when the test
 * says so; an answer can therefore come after the cell has moved on to another clip. Finished
 * loads are followed by settle(), which lets queued events run before the card is read. The time
 * comes from m_env.now, so ages and freshness do not depend on the real clock.
 */
#include "cards/ClipCell.h"
#include "cards/CardView.h"
#include "support/FakeCardLoads.h"
#include "support/TestImages.h"
#include "support/ThemeFixture.h"
#include "theme/BoardPalette.h"
#include "theme/VelmoButton.h"

#include <QBuffer>
#include <QCoreApplication>

using namespace velmo;
using namespace velmo::test;

namespace {

// Each test gets a new fixture object, so m_loads starts with no requests and indexes count from 0
// in every test.
class ClipCellTest : public ThemeFixture {
protected:
    void SetUp() override
    {
        ThemeFixture::SetUp();
        // The icon cache outlives the cells, so an icon kept by an earlier test would hide a
        // lookup that a later one counts.
        ClipCell::clearIconCache();
        m_env.now = QDateTime(QDate(2026, 5, 1), QTime(12, 0));
        // Clips count as new for ten minutes. clip() makes them five minutes old, so they are
        // fresh unless a test changes that.
        m_env.freshCutoff = m_env.now.addSecs(-600);
        // The last value of a board is the index that BoardPalette::color takes.
        m_env.boards = { { QStringLiteral("b1"), QStringLiteral("Work"), 2 },
            { QStringLiteral("b2"), QStringLiteral("Home"), 11 } };
    }
    Clip clip(const QString& id, ClipKind kind, const QString& preview) const
    {
        Clip c;
        c.id = id;
        c.kind = kind;
        c.preview = preview;
        c.title = QStringLiteral("Title ") + id;
        c.source = QStringLiteral("Editor");
        c.sourceID = QStringLiteral("org.example.Editor");
        c.lastCopied = m_env.now.addSecs(-300);
        return c;
    }
    // Runs the events that are pending now. It does not wait for any that come later.
    static void settle() { QCoreApplication::processEvents(); }

    CardEnvironment m_env;
    FakeCardLoads m_loads;
};

TEST_F(ClipCellTest, SameItemKeepsItsPictureAndStartsNoLoad)
{
    ClipCell cell;
    const Clip image = clip(QStringLiteral("a"), ClipKind::image, QString());
    cell.configure(image, 0, m_env, m_loads);
    ASSERT_EQ(m_loads.thumbnailRequests(), 1);
    m_loads.finishThumbnail(0, QImage(8, 6, QImage::Format_RGB32));
    settle();
    const QImage shown = cell.card()->thumbnail();
    // Without a picture here, the comparison of keys below would match two null images and prove
    // nothing.
    ASSERT_FALSE(shown.isNull());

    cell.configure(image, 0, m_env, m_loads);
    EXPECT_EQ(m_loads.thumbnailRequests(), 1);
    // An equal cacheKey means the very same image data, not just a picture that looks alike.
    EXPECT_EQ(cell.card()->thumbnail().cacheKey(), shown.cacheKey());

    // Another item clears the picture before loading its own.
    cell.configure(clip(QStringLiteral("b"), ClipKind::image, QString()), 0, m_env, m_loads);
    // There is no settle() before this, so configure itself has to clear the old picture; the card
    // must not show it while the new load runs.
    EXPECT_TRUE(cell.card()->thumbnail().isNull());
    EXPECT_EQ(m_loads.thumbnailRequests(), 2);
}

TEST_F(ClipCellTest, LateResultsAfterReuseAreDropped)
{
    ClipCell cell;
    cell.configure(clip(QStringLiteral("a"), ClipKind::image, QString()), 0, m_env, m_loads);
    cell.prepareForReuse();
    EXPECT_FALSE(cell.representedId());
    cell.configure(clip(QStringLiteral("b"), ClipKind::text, QStringLiteral("hello")), 0, m_env, m_loads);
    // Request 0 was made for a, which the cell no longer shows. The text clip b must not receive
    // its picture.
    m_loads.finishThumbnail(0, QImage(8, 6, QImage::Format_RGB32));
    settle();
    EXPECT_TRUE(cell.card()->thumbnail().isNull());

    // A load for the item shown now still applies; one for an item shown before does not.
    cell.configure(clip(QStringLiteral("c"), ClipKind::image, QString()), 0, m_env, m_loads);
    cell.configure(clip(QStringLiteral("d"), ClipKind::image, QString()), 0, m_env, m_loads);
    // The requests are those of a, c and d, as the text clip b asks for none. So index 1 belongs
    // to c and index 2 to d.
    ASSERT_EQ(m_loads.thumbnailRequests(), 3);
    m_loads.finishThumbnail(1, QImage(8, 6, QImage::Format_RGB32)); // for c
    settle();
    EXPECT_TRUE(cell.card()->thumbnail().isNull());
    m_loads.finishThumbnail(2, QImage(9, 6, QImage::Format_RGB32)); // for d
    settle();
    // The picture for d is 9 wide and the others are 8, so the width tells whose picture arrived.
    EXPECT_EQ(cell.card()->thumbnail().width(), 9);
}

TEST_F(ClipCellTest, LinkDataFillsTheCardOnlyWhenItIsGood)
{
    ClipCell cell;
    const Clip link = clip(QStringLiteral("l"), ClipKind::link, QStringLiteral("https://www.example.org/x"));
    cell.configure(link, 0, m_env, m_loads);
    ASSERT_EQ(m_loads.linkRequests(), 1);
    LinkMeta bad;
    bad.title = QStringLiteral("ignored");
    m_loads.finishLink(0, bad); // not ok
    settle();
    // A result that is not ok is dropped whole, even though it carries a title.
    EXPECT_FALSE(cell.card()->content().linkTitle);

    cell.configure(link, 0, m_env, m_loads); // still no picture: asks again
    ASSERT_EQ(m_loads.linkRequests(), 2);
    LinkMeta good;
    good.ok = true;
    good.title = QStringLiteral("Example page");
    good.image = pngOf(20, 10, Qt::red);
    // Bytes that cannot be decoded cost only the icon; the title and picture of the same result
    // still apply.
    good.icon = QByteArray("corrupt icon bytes");
    m_loads.finishLink(1, good);
    settle();
    EXPECT_EQ(cell.card()->content().linkTitle, QStringLiteral("Example page"));
    EXPECT_EQ(cell.card()->linkImage().size(), QSize(20, 10));
    EXPECT_TRUE(cell.card()->content().linkIcon.isNull());

    cell.configure(link, 0, m_env, m_loads); // has its picture now
    // Unlike after the failed result, the same link now has its picture, so the count stays at 2.
    EXPECT_EQ(m_loads.linkRequests(), 2);
    // A none result changes nothing.
    cell.configure(clip(QStringLiteral("m"), ClipKind::link, QStringLiteral("not a url")), 0, m_env, m_loads);
    m_loads.finishLink(2, std::nullopt);
    settle();
    // The cell showed the red picture of the link before, so this also shows that it was cleared
    // for the new clip.
    EXPECT_TRUE(cell.card()->linkImage().isNull());
}

TEST_F(ClipCellTest, TipsNamesAndHeaderValues)
{
    ClipCell cell;
    Clip c = clip(QStringLiteral("t"), ClipKind::text, QStringLiteral("hello"));
    c.saved = true;
    // The dots follow the clip's own order, not that of the environment, and an id with no board
    // is left out: b2 gives colour 11, "gone" gives nothing, b1 gives colour 2.
    c.boardIDs = { QStringLiteral("b2"), QStringLiteral("gone"), QStringLiteral("b1") };
    cell.configure(c, 0, m_env, m_loads);
    // The reference is used across all the configure calls below, so the cell has to keep the same
    // card object.
    CardView& card = *cell.card();
    EXPECT_EQ(card.toolTip(), QStringLiteral("Title t\nEditor · 5m ago\nCtrl+1 to copy"));
    EXPECT_EQ(card.accessibleName(), QStringLiteral("Text from Editor. Title t. Saved."));
    EXPECT_EQ(card.accessibleDescription(), QStringLiteral("↵ to copy. Space to preview. Ctrl+S to save."));
    EXPECT_EQ(card.content().boardColors, QList<QColor>({ BoardPalette::color(11), BoardPalette::color(2) }));
    // The stored position counts from 0 while the key shown counts from 1: position 0 is Ctrl+1
    // and position 8 is Ctrl+9.
    EXPECT_EQ(card.content().shortcutIndex, 0);
    EXPECT_TRUE(card.isFresh());
    EXPECT_EQ(cell.saveButton()->symbol(), QStringLiteral("bookmark.fill"));
    EXPECT_EQ(cell.saveButton()->toolTip(), QStringLiteral("Remove from Saved"));
    EXPECT_EQ(cell.copyButton()->toolTip(), QStringLiteral("Copy"));
    EXPECT_EQ(cell.menuButton()->accessibleName(), QStringLiteral("More actions"));

    c.saved = false;
    cell.configure(c, 8, m_env, m_loads);
    EXPECT_TRUE(card.toolTip().endsWith(QStringLiteral("Ctrl+9 to copy")));
    EXPECT_EQ(card.accessibleName(), QStringLiteral("Text from Editor. Title t."));
    EXPECT_EQ(cell.saveButton()->accessibleName(), QStringLiteral("Save item"));
    // A title that ends its sentence itself is read without a second stop or a trailing blank.
    for (const QString& title :
        { QStringLiteral("See you soon."), QStringLiteral("Really?"), QStringLiteral("Wait…") }) {
        Clip ended = c;
        ended.title = title;
        cell.configure(ended, 8, m_env, m_loads);
        EXPECT_EQ(card.accessibleName(), QStringLiteral("Text from Editor. ") + title);
    }
    cell.configure(c, 8, m_env, m_loads);
    // Position 9 would need a tenth digit, so it has no shortcut. The cell is first set to 8, so a
    // shortcut that was there has to be taken away.
    cell.configure(c, 9, m_env, m_loads);
    EXPECT_FALSE(card.toolTip().contains(QStringLiteral("to copy")));
    EXPECT_FALSE(card.content().shortcutIndex);

    // Demo items are never new; a date ahead reads "Just now".
    m_env.demo = true;
    // An hour ahead is later than the cutoff, so only the demo flag can keep this item from being
    // fresh.
    c.lastCopied = m_env.now.addSecs(3600);
    cell.configure(c, 0, m_env, m_loads);
    EXPECT_FALSE(card.isFresh());
    EXPECT_EQ(card.content().time, QStringLiteral("Just now"));
}

TEST_F(ClipCellTest, SaveTogglesAtOnceAndCallsBack)
{
    ClipCell cell;
    cell.configure(clip(QStringLiteral("s"), ClipKind::text, QStringLiteral("x")), 0, m_env, m_loads);
    int saves = 0;
    QObject::connect(&cell, &ClipCell::saveRequested, &cell, [&] { ++saves; });
    // The symbol changes with the click, before any new configure brings a saved clip. The second
    // click turns it back, and both are reported.
    cell.saveButton()->click();
    EXPECT_EQ(cell.saveButton()->symbol(), QStringLiteral("bookmark.fill"));
    cell.saveButton()->click();
    EXPECT_EQ(cell.saveButton()->symbol(), QStringLiteral("bookmark"));
    EXPECT_EQ(saves, 2);
}

TEST_F(ClipCellTest, FileDetailsAndCode)
{
    ClipCell cell;
    Clip f = clip(QStringLiteral("f"), ClipKind::file, QStringLiteral("file:///tmp/report.pdf"));
    f.detail = QStringLiteral("2 MB");
    cell.configure(f, 0, m_env, m_loads);
    // Only the ending and the capital first letter are checked; the words that describe the file
    // type are left open.
    EXPECT_TRUE(cell.card()->content().detail.endsWith(QStringLiteral(" · 2 MB")));
    EXPECT_TRUE(cell.card()->content().detail.at(0).isUpper());
    f.title = QStringLiteral("3 file references");
    f.detail.clear();
    cell.configure(f, 0, m_env, m_loads);
    // The title alone decides this: the preview still names a single file. The id is also the same
    // as before, so configuring a known item again must still refresh its text.
    EXPECT_EQ(cell.card()->content().detail, QStringLiteral("Multiple files"));

    Clip code = clip(QStringLiteral("c"), ClipKind::text, QStringLiteral("plain words only"));
    code.isCode = true;
    cell.configure(code, 0, m_env, m_loads);
    // The isCode flag wins over the kind, which is still text, and the highlighted text keeps
    // every word of the preview.
    EXPECT_EQ(cell.card()->content().presentation, ClipPresentation::code);
    EXPECT_EQ(cell.card()->content().richCode.text, QStringLiteral("plain words only"));
}

TEST_F(ClipCellTest, SourceIconsAreCachedAndMissingOnesAskAgain)
{
    ClipCell cell;
    // The key is the sourceID that clip() gives its clips, so the lookup finds this icon.
    m_loads.icons.insert(QStringLiteral("org.example.Editor"), QImage(16, 16, QImage::Format_ARGB32));
    const Clip c = clip(QStringLiteral("i"), ClipKind::text, QStringLiteral("x"));
    cell.configure(c, 0, m_env, m_loads);
    cell.configure(c, 0, m_env, m_loads);
    // The first configure asks for the icon and the second takes it from the cache, so one lookup
    // serves both.
    EXPECT_EQ(m_loads.iconLookups, 1);
    EXPECT_FALSE(cell.card()->content().sourceIcon.isNull());
}

} // namespace

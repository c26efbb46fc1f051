/*
 * Checks how clips become moodboard tiles: text turns into colours or notes, links into cards, and
 * images, videos and files into pictures with captions. Each test fills the fake sources, runs the
 * clips through itemsOf and compares the tiles in clip order. A clip with nothing to show gives no
 * tile, so later indexes shift and the size is asserted before indexing. The last tests cover the
 * limits on tiles, thumbnail requests and pixels, which keep a large board affordable.
 */
#include "moodboard/MoodboardItems.h"
#include "FakeMoodboardSources.h"
#include "support/FutureWaits.h"
#include "support/PasteImages.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace velmo {
namespace {

    Clip itemsClip(const QString& id, ClipKind kind, const QString& preview)
    {
        Clip clip;
        clip.id = id;
        clip.kind = kind;
        clip.preview = preview;
        return clip;
    }

    QImage itemsImage(int w = 30, int h = 20)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return image;
    }

    // The owner passed to items() lives until the wait is over, so the work is not cut off by its
    // destruction.
    QList<MoodboardItem> itemsOf(const QList<Clip>& clips, test::FakeMoodboardSources& sources)
    {
        QObject owner;
        return test::waitForResult(MoodboardItems::items(clips, sources, &owner), 20000);
    }

    TEST(MoodboardItemsTest, TextItems)
    {
        test::FakeMoodboardSources sources;
        Clip code = itemsClip(QStringLiteral("b"), ClipKind::text, QStringLiteral("#A1B2C3"));
        code.isCode = true;
        // The two leading spaces tell the order of steps: trimming first and then cutting leaves
        // 600 z's, while cutting first would leave 598.
        const QString long1000 = QStringLiteral("  ") + QString(1000, u'z');
        // Five clips give three tiles, because the blank and the empty text are dropped. The first
        // clip is a colour even though another line follows the hex value. The second holds a hex
        // value as well but is marked as code, so it stays a note.
        const auto items = itemsOf({ itemsClip(QStringLiteral("a"), ClipKind::text, QStringLiteral(" #a1b2c3 \nmore")),
                                       code, itemsClip(QStringLiteral("c"), ClipKind::text, QStringLiteral(" \n\t \n")),
                                       itemsClip(QStringLiteral("d"), ClipKind::text, long1000),
                                       itemsClip(QStringLiteral("e"), ClipKind::text, QString()) },
            sources);
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(std::get<MoodboardItem::Color>(items[0].content).rgb, 0xA1B2C3u);
        const auto& codeNote = std::get<MoodboardItem::Note>(items[1].content);
        EXPECT_EQ(codeNote.text, QStringLiteral("#A1B2C3"));
        EXPECT_TRUE(codeNote.code);
        const auto& longNote = std::get<MoodboardItem::Note>(items[2].content);
        EXPECT_EQ(longNote.text, QString(600, u'z'));
        EXPECT_FALSE(longNote.code);
        for (const auto& item : items)
            EXPECT_FALSE(item.caption);
        // Text tiles are built from the clip alone, without a single question to the sources.
        EXPECT_TRUE(sources.asked.isEmpty());
    }

    TEST(MoodboardItemsTest, LinkItems)
    {
        test::FakeMoodboardSources sources;
        Clip titled
            = itemsClip(QStringLiteral("l1"), ClipKind::link, QStringLiteral(" https://www.shop.www.example.com/x \n"));
        titled.linkTitle = QStringLiteral("Stored title");
        // The title in this page data is empty, so the stored link title has to be used.
        sources.metas.insert(QStringLiteral("l1"), LinkMeta { QString(), {}, {}, std::nullopt, std::nullopt, true });
        Clip bare = itemsClip(QStringLiteral("l2"), ClipKind::link, QStringLiteral("not a url"));
        bare.title = QStringLiteral("www.fallback.org");
        Clip withMeta = itemsClip(QStringLiteral("l3"), ClipKind::link, QStringLiteral("https://site.org"));
        QByteArray png;
        {
            // The inner scope closes the buffer before the PNG bytes are handed on.
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            itemsImage(191, 100).save(&buffer, "png");
        }
        sources.metas.insert(
            QStringLiteral("l3"), LinkMeta { QStringLiteral("Meta title"), {}, {}, png, std::nullopt, true });
        // Bytes that do not decode cost the link its picture, not its tile.
        Clip badPicture = itemsClip(QStringLiteral("l4"), ClipKind::link, QStringLiteral("https://b.org"));
        sources.metas.insert(
            QStringLiteral("l4"), LinkMeta { QString(), {}, {}, QByteArray("nope"), std::nullopt, true });
        // A page picture that claims a huge size in its header is not decoded.
        Clip hugeClaim = itemsClip(QStringLiteral("l5"), ClipKind::link, QStringLiteral("https://c.org"));
        sources.metas.insert(
            QStringLiteral("l5"), LinkMeta { QString(), {}, {}, test::pngClaiming(60000, 60000), std::nullopt, true });

        const auto items = itemsOf({ titled, bare, withMeta, badPicture, hugeClaim }, sources);
        // All five links must give a tile, whatever the state of their pictures.
        ASSERT_EQ(items.size(), 5);
        EXPECT_FALSE(std::get<MoodboardItem::Link>(items[4].content).picture);
        const auto& a = std::get<MoodboardItem::Link>(items[0].content);
        EXPECT_EQ(a.host, QStringLiteral("shop.example.com"));
        EXPECT_EQ(a.title, QStringLiteral("Stored title"));
        EXPECT_FALSE(a.picture);
        const auto& b = std::get<MoodboardItem::Link>(items[1].content);
        EXPECT_EQ(b.host, QStringLiteral("fallback.org"));
        EXPECT_EQ(b.title, QStringLiteral("fallback.org"));
        const auto& c = std::get<MoodboardItem::Link>(items[2].content);
        EXPECT_EQ(c.title, QStringLiteral("Meta title"));
        ASSERT_TRUE(c.picture);
        EXPECT_EQ(c.picture->size(), QSize(191, 100));
        EXPECT_FALSE(std::get<MoodboardItem::Link>(items[3].content).picture);
        for (const auto& item : items)
            EXPECT_FALSE(item.caption);
    }

    TEST(MoodboardItemsTest, PictureCaptionsByPriority)
    {
        test::FakeMoodboardSources sources;
        const auto rep = [](const char* type, const QByteArray& data) {
            return Representation { QString::fromLatin1(type), data };
        };
        struct Case {
            const char* id;
            ClipboardPayload payload;
            QString source;
            std::optional<QString> caption;
        };
        // The type decides before the position: in the first row the source URL sits in the second
        // item and still beats the public.url in the first. A source URL that does not parse is
        // passed over for the next type. After the URLs come the file name, percent-decoded so
        // that "shot%201.png" reads "shot 1.png", then the name of the source application, and
        // finally no caption.
        const QList<Case> cases {
            { "both",
                ClipboardPayload({ { rep("public.png", "x"), rep("public.url", "https://www.second.org") },
                    { rep("org.chromium.source-url", " https://www.first.org/page\n") } }),
                QStringLiteral("App"), QStringLiteral("first.org") },
            { "url", ClipboardPayload({ { rep("public.url", "https://only.org") } }), QStringLiteral("App"),
                QStringLiteral("only.org") },
            { "broken source url falls to the next type",
                ClipboardPayload(
                    { { rep("org.chromium.source-url", "no url"), rep("public.url", "https://next.org") } }),
                QString(), QStringLiteral("next.org") },
            { "files", ClipboardPayload({ { rep("public.file-url", "file:///tmp/pics/shot%201.png") } }),
                QStringLiteral("App"), QStringLiteral("shot 1.png") },
            { "source", ClipboardPayload({ { rep("public.png", "x") } }), QStringLiteral("Browser"),
                QStringLiteral("Browser") },
            { "nothing", ClipboardPayload({ { rep("public.png", "x") } }), QString(), std::nullopt },
        };
        QList<Clip> clips;
        for (const Case& c : cases) {
            Clip clip = itemsClip(QString::fromLatin1(c.id), ClipKind::image, QString());
            clip.source = c.source;
            sources.previews.insert(clip.id, itemsImage());
            sources.payloads.insert(clip.id, c.payload);
            clips.append(clip);
        }
        // A store failure reads as no contents: the source name.
        Clip failing = itemsClip(QStringLiteral("failing"), ClipKind::image, QString());
        failing.source = QStringLiteral("Viewer");
        sources.previews.insert(failing.id, itemsImage());
        clips.append(failing);

        const auto items = itemsOf(clips, sources);
        // Every clip here has a preview, so tiles and cases line up by index, with the failing
        // clip last.
        ASSERT_EQ(items.size(), cases.size() + 1);
        for (int i = 0; i < cases.size(); ++i)
            EXPECT_EQ(items[i].caption, cases[i].caption) << cases[i].id;
        EXPECT_EQ(items.last().caption, QStringLiteral("Viewer"));
    }

    TEST(MoodboardItemsTest, PictureRoadsFilesAndVideos)
    {
        test::FakeMoodboardSources sources;
        const Clip image = itemsClip(QStringLiteral("img"), ClipKind::image, QString());
        sources.thumbnails.insert(QStringLiteral("img"), itemsImage(8, 4)); // no preview: the thumbnail
        // Neither preview nor thumbnail is known for this one, so it gives no tile.
        const Clip none = itemsClip(QStringLiteral("none"), ClipKind::image, QString());
        const Clip pdf = itemsClip(QStringLiteral("pdf"), ClipKind::file, QStringLiteral("file:///tmp/doc.pdf"));
        const Clip movie = itemsClip(QStringLiteral("mov"), ClipKind::file, QStringLiteral("file:///tmp/clip.mp4"));
        sources.thumbnails.insert(QStringLiteral("mov"), itemsImage());
        // A file clip whose line is a web address is no local file and gives no tile, even though
        // its name ends in .png.
        const Clip notFile = itemsClip(QStringLiteral("web"), ClipKind::file, QStringLiteral("https://x.org/a.png"));
        const Clip video = itemsClip(QStringLiteral("vid"), ClipKind::video, QString());
        const Clip videoFrame = itemsClip(QStringLiteral("vid2"), ClipKind::video, QString());
        sources.thumbnails.insert(QStringLiteral("vid2"), itemsImage());
        // A group gives one tile for each picture that can be loaded. Here that is a.png, b.jpg
        // and d.gif: notes.txt is not a picture type and is never requested, and c.heic is
        // requested without success.
        const Clip group = itemsClip(QStringLiteral("grp"), ClipKind::file,
            QStringLiteral("file:///p/a.png\nfile:///p/notes.txt\nfile:///p/b.jpg\nfile:///p/c.heic\nfile:///p/d.gif"));
        sources.files.insert(QStringLiteral("/p/a.png"), itemsImage());
        sources.files.insert(QStringLiteral("/p/b.jpg"), itemsImage());
        sources.files.insert(QStringLiteral("/p/d.gif"), itemsImage());
        const Clip huge = itemsClip(QStringLiteral("huge"), ClipKind::image, QString());
        // The longer side is brought down to 2400, so the height becomes 3000 × 2400 / 9000 = 800.
        sources.previews.insert(QStringLiteral("huge"), itemsImage(9000, 3000));

        const auto items = itemsOf({ image, none, pdf, movie, notFile, video, videoFrame, group, huge }, sources);
        // Nine clips give seven tiles: one each from img, mov, vid2 and huge, and three from the
        // group. none, pdf, web and vid give nothing. This puts the group at indexes 3 to 5 and
        // the huge picture at 6.
        ASSERT_EQ(items.size(), 7);
        EXPECT_EQ(std::get<MoodboardItem::Image>(items[0].content).picture.size(), QSize(8, 4));
        QStringList captions;
        for (int i = 3; i < 6; ++i)
            captions.append(items[i].caption.value_or(QString()));
        EXPECT_EQ(
            captions, (QStringList { QStringLiteral("a.png"), QStringLiteral("b.jpg"), QStringLiteral("d.gif") }));
        // Huge pictures are kept within the side cap, in proportion.
        EXPECT_EQ(std::get<MoodboardItem::Image>(items[6].content).picture.size(), QSize(2400, 800));
        // With neither a payload nor a source name there is nothing to take a caption from.
        EXPECT_EQ(items[6].caption, std::nullopt);
        // File clips such as these must not be sent down the road for images, which begins with a
        // preview request.
        EXPECT_FALSE(sources.asked.contains(QStringLiteral("preview pdf")));
        EXPECT_FALSE(sources.asked.contains(QStringLiteral("preview web")));
        // File thumbnails are requested with side 900, scale 1 and a timeout of 4000 ms.
        EXPECT_TRUE(sources.asked.contains(QStringLiteral("file /p/a.png 900 1 4000")));
        EXPECT_FALSE(sources.asked.filter(QStringLiteral("notes.txt")).size());
        // A heic without a thumbnail was asked and gave nothing.
        EXPECT_TRUE(sources.asked.contains(QStringLiteral("file /p/c.heic 900 1 4000")));
    }

    TEST(MoodboardItemsTest, LimitsOnItemsAndFileGroupTiles)
    {
        test::FakeMoodboardSources sources;
        QList<Clip> clips;
        // One clip more than the limit: notes 0 to 59 are kept and note 60 is dropped.
        for (int i = 0; i < 61; ++i)
            clips.append(itemsClip(QString::number(i), ClipKind::text, QStringLiteral("note %1").arg(i)));
        const auto sixty = itemsOf(clips, sources);
        ASSERT_EQ(sixty.size(), 60);
        EXPECT_EQ(std::get<MoodboardItem::Note>(sixty.last().content).text, QStringLiteral("note 59"));

        // No clips must still give a finished, empty answer, or the wait in itemsOf would run to
        // its end.
        EXPECT_TRUE(itemsOf({}, sources).isEmpty());

        // A pinboard of 200 large file groups: only the first 60 items are read; file groups stop adding tiles
        // once the board holds 60, and ask for at most 120 thumbnails, found or not.
        QList<Clip> groups;
        for (int g = 0; g < 200; ++g) {
            QStringList lines;
            for (int f = 0; f < 500; ++f)
                lines.append(QStringLiteral("file:///g%1/f%2.png").arg(g).arg(f));
            groups.append(itemsClip(QStringLiteral("g%1").arg(g), ClipKind::file, lines.join(u'\n')));
        }
        test::FakeMoodboardSources allFound;
        allFound.anyFile = itemsImage(900, 900);
        // Every file is found, so the first 60 files of the first group fill the board. The
        // request count shows that loading stops there instead of going on through the remaining
        // files.
        EXPECT_EQ(itemsOf(groups, allFound).size(), MoodboardItems::maxTiles);
        EXPECT_EQ(allFound.asked.size(), MoodboardItems::maxTiles);

        test::FakeMoodboardSources fewFound;
        for (int g = 0; g < 200; ++g)
            fewFound.files.insert(QStringLiteral("/g%1/f0.png").arg(g), itemsImage(900, 900));
        // In the first group f0 is found and the next 119 files are not, which uses up the 120
        // requests. The f0 files of the later groups exist but are never reached, so a single tile
        // comes out.
        EXPECT_EQ(itemsOf(groups, fewFound).size(), 1);
        EXPECT_EQ(fewFound.asked.size(), 2 * MoodboardItems::maxTiles);
    }

    TEST(MoodboardItemsTest, PicturesStayWithinTheirPixelBudget)
    {
        // Sixty huge previews (one shared picture): each within the side and area caps, all within the board's.
        test::FakeMoodboardSources sources;
        // QImage shares its data between copies, so the sixty table entries hold the pixels once.
        // Left unscaled, the tiles would come to 60 × 24,000,000 = 1,440,000,000 pixels.
        const QImage huge = itemsImage(6000, 4000);
        QList<Clip> clips;
        for (int i = 0; i < 60; ++i) {
            clips.append(itemsClip(QString::number(i), ClipKind::image, QString()));
            sources.previews.insert(QString::number(i), huge);
        }
        const auto tiles = itemsOf(clips, sources);
        ASSERT_EQ(tiles.size(), 60);
        qint64 total = 0;
        for (const auto& tile : tiles) {
            const QImage& picture = std::get<MoodboardItem::Image>(tile.content).picture;
            EXPECT_LE(std::max(picture.width(), picture.height()), MoodboardItems::maxPictureSide);
            // Sides are whole pixels, so scaling 6000 by 4000 down can miss the ratio of 1.5
            // slightly; the tolerance covers that rounding.
            EXPECT_NEAR(double(picture.width()) / picture.height(), 1.5, 0.01);
            total += qint64(picture.width()) * picture.height();
        }
        EXPECT_LE(total, MoodboardItems::maxBoardPixels);
        // The lower bound guards against shrinking too far: at least nine tenths of the budget
        // must be used when the pictures are large enough to fill it.
        EXPECT_GT(total, MoodboardItems::maxBoardPixels * 9 / 10);
    }

} // namespace
} // namespace velmo

/*
 * Checks how the content of a pasteboard is read into a payload: which types are kept and in what
 * order, which text is derived, and when a copy is refused or skipped. Each test fills a
 * FakePasteboard, takes a snapshot of it and looks at two things, the result and what the fake was
 * asked for. The second matters because limits, markers and exclusions have to take effect before
 * data is fetched from the owner. A result has three outcomes: an error the user is told about, an
 * empty value for a copy that is skipped silently, or a payload. The last test covers the RTF text
 * extraction on its own.
 */
#include "capture/PasteboardSnapshot.h"
#include "capture/ClipboardMonitor.h"
#include "capture/RtfText.h"
#include "model/CapturePolicy.h"
#include "support/FakePasteboard.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QImage>
#include <QUrl>
#include <gtest/gtest.h>
#include <stop_token>
#include <sys/stat.h>

using namespace velmo;
using velmo::test::FakePasteboard;

namespace {

using Items = QList<QList<Representation>>;

Representation rep(const char* type, QByteArray data) { return { QString::fromLatin1(type), std::move(data) }; }

// Copies the UTF-16 units as they lie in memory, two bytes each, with no byte order mark and no
// terminator: "abc" gives 6 bytes.
QByteArray utf16le(const QString& s) { return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2); }

// Opens the board anew on each call, so a test can change the board and take another snapshot. The
// outer level of the result is false for an error, the inner one is false for a copy that was
// skipped; tests have to check the outer level before they look at the inner one.
auto snapshot(FakePasteboard& board, const QString& source = {}, const QSet<QString>& excluded = {})
{
    auto contents = board.open();
    return PasteboardSnapshot::take(*contents, source, excluded);
}

QStringList typesOf(const ClipboardPayload::Item& item)
{
    QStringList types;
    for (const auto& r : item)
        types.append(r.type);
    return types;
}

// One copy and the types expected from it. The name also becomes part of the test's name, so it
// has to be unique and consist of letters, digits and underscores.
struct TypesCase {
    const char* name;
    Items copied;
    QList<QStringList> expected; // types of each captured item, in order
};

class SnapshotTypes : public ::testing::TestWithParam<TypesCase> { };

TEST_P(SnapshotTypes, KeepsTypesInOrder)
{
    FakePasteboard board;
    board.copy(GetParam().copied);
    const auto result = snapshot(board);
    // First no error, then not skipped: both levels must hold before the payload may be
    // dereferenced.
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(result->has_value());
    QList<QStringList> got;
    for (const auto& item : (*result)->items())
        got.append(typesOf(item));
    EXPECT_EQ(got, GetParam().expected);
}

// Within an item the PNG comes first, then the other supported types sorted by identifier, then
// app-specific extras; items themselves keep the pasteboard's order. An empty PNG does not count,
// so the TIFF is taken instead. Plain text is derived from UTF-16, RTF or HTML when the item has
// none, but not when the derived text would be empty. Names without a dot and those starting with
// "dyn." are left out, as AppExtrasAfterSupported shows.
INSTANTIATE_TEST_SUITE_P(Rules, SnapshotTypes,
    ::testing::Values(TypesCase { "PngFirstThenByIdentifier",
                          { { rep("public.utf8-plain-text", "t"), rep("public.html", "<b>"), rep("public.png", "P") } },
                          { { "public.png", "public.html", "public.utf8-plain-text" } } },
        TypesCase {
            "TiffDroppedAfterPng", { { rep("public.tiff", "T"), rep("public.png", "P") } }, { { "public.png" } } },
        TypesCase {
            "TiffTakenWhenPngEmpty", { { rep("public.tiff", "T"), rep("public.png", "") } }, { { "public.tiff" } } },
        TypesCase { "IconDroppedBesideFileUrl",
            { { rep("public.file-url", "file:///tmp/a.txt"), rep("com.apple.icns", "I") } },
            { { "public.file-url" } } },
        TypesCase { "IconKeptWithoutFileUrl", { { rep("com.apple.icns", "I") } }, { { "com.apple.icns" } } },
        TypesCase { "IconDroppedBesideAPicture", { { rep("public.png", "P"), rep("com.apple.icns", "I") } },
            { { "public.png" } } },
        TypesCase { "Utf16DerivesUtf8", { { rep("public.utf16-plain-text", utf16le(QStringLiteral("hé"))) } },
            { { "public.utf16-plain-text", "public.utf8-plain-text" } } },
        TypesCase { "RtfDerivesUtf8", { { rep("public.rtf", "{\\rtf1\\ansi Hello}") } },
            { { "public.rtf", "public.utf8-plain-text" } } },
        TypesCase {
            "EmptyRtfTextAddsNothing", { { rep("public.rtf", "{\\rtf1{\\fonttbl x}}") } }, { { "public.rtf" } } },
        TypesCase { "HtmlAloneDerivesUtf8", { { rep("public.html", "<p>Hello <b>there</b></p>") } },
            { { "public.html", "public.utf8-plain-text" } } },
        TypesCase { "HtmlOfAPictureAddsNothing",
            { { rep("public.html", "<img src=\"https://example.org/a.png\">"), rep("public.png", "P") } },
            { { "public.png", "public.html" } } },
        TypesCase { "AppExtrasAfterSupported",
            { { rep("com.example.private", "x"), rep("public.utf8-plain-text", "t"), rep("legacytype", "l"),
                rep("dyn.abc", "d") } },
            { { "public.utf8-plain-text", "com.example.private" } } },
        TypesCase { "ItemsInPasteboardOrder",
            { { rep("public.file-url", "file:///a") }, { rep("public.file-url", "file:///b") } },
            { { "public.file-url" }, { "public.file-url" } } }),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(PasteboardSnapshot, DerivedTextsDecodeAsThePlatformDoes)
{
    // A byte order mark decides the order and is not part of the text: FE FF 00 68 00 69 is "hi",
    // FF FE 68 00 is "h". Without a mark the external type is read as big-endian and the other one
    // as little-endian. In the last row the bytes 00 D8 41 00 are D800 followed by 0041, a high
    // surrogate with no partner, so there is no text at all. The lengths are given explicitly
    // because the literals contain zero bytes.
    struct Case {
        const char* type;
        QByteArray data;
        std::optional<QString> text;
    } cases[] = {
        { "public.utf16-plain-text", utf16le(QStringLiteral("abc")), QStringLiteral("abc") },
        { "public.utf16-plain-text", QByteArray("\xFE\xFF\x00h\x00i", 6), QStringLiteral("hi") },
        { "public.utf16-plain-text", QByteArray("\xFF\xFEh\x00", 4), QStringLiteral("h") },
        { "public.utf16-external-plain-text", QByteArray("\x00h", 2), QStringLiteral("h") },
        { "public.utf16-plain-text", QByteArray("abc", 3), std::nullopt }, // odd length
        { "public.utf16-plain-text", QByteArray("\x00\xD8\x41\x00", 4), std::nullopt }, // lone surrogate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.toHex().constData());
        EXPECT_EQ(PasteboardSnapshot::utf16Text(rep(c.type, c.data)), c.text);
    }
}

TEST(PasteboardSnapshot, NothingIsReadForMarkersOrExcludedSources)
{
    FakePasteboard board;
    Items many;
    // 150 items are over the limit of 100, so this copy would be an error if the count were
    // checked first. The marker in the fourth item has to win and make it a silent skip.
    for (int i = 0; i < 150; ++i)
        many.append({ rep("public.utf8-plain-text", "x") });
    many[3].append(rep("org.nspasteboard.ConcealedType", ""));
    board.copy(many);
    auto result = snapshot(board);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value());

    board.copy({ { rep("public.utf8-plain-text", "secret") } });
    // The same kind of text is read normally elsewhere; here the source application's identifier
    // is in the excluded set, and that alone ends the read.
    result = snapshot(board, QStringLiteral("org.keepassxc.KeePassXC"), CapturePolicy::defaultExcludedApps());
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value());
    // Skipping is not enough: the data must not even be requested from the owner.
    EXPECT_EQ(board.dataRequests.load(), 0);
}

TEST(PasteboardSnapshot, ItemCountLimit)
{
    FakePasteboard board;
    Items items;
    // The limit is inclusive: 100 items are kept, and the one added further down makes the copy
    // fail as a whole instead of being cut to 100.
    for (int i = 0; i < 100; ++i)
        items.append({ rep("public.file-url", "file:///f") });
    board.copy(items);
    auto result = snapshot(board);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ((*result)->items().size(), 100);

    items.append({ rep("public.file-url", "file:///f") });
    board.copy(items);
    result = snapshot(board);
    ASSERT_FALSE(result.has_value());
    // The error carries the real number of items, which the message then shows to the user.
    EXPECT_EQ(result.error(), ClipboardReadError::tooManyItems(101));
    EXPECT_EQ(result.error().errorDescription(),
        QStringLiteral("Not saved · 101 items in one copy. Velmo keeps copies of up to 100 files at a time."));
}

TEST(PasteboardSnapshot, ByteBudget)
{
    // The budget covers the whole copy, not a single item: in the second case limit - 1 plus 2
    // bytes is one over. In the third case the UTF-16 data fills the limit exactly, limit - 2 plus
    // 2, so the copy fails only because the UTF-8 text derived from it is counted too.
    const QByteArray full(CapturePolicy::maxPayloadBytes, 'a');
    struct Case {
        const char* name;
        Items items;
        bool tooLarge;
    } cases[] = {
        { "exactly the limit", { { rep("public.utf8-plain-text", full) } }, false },
        { "one byte over across items",
            { { rep("public.utf8-plain-text", full.left(full.size() - 1)) }, { rep("public.html", "ab") } }, true },
        { "derived text crosses it",
            { { rep("public.utf16-plain-text",
                QByteArray(CapturePolicy::maxPayloadBytes - 2, 'a') + QByteArray("b\0", 2)) } },
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePasteboard board;
        board.copy(c.items);
        const auto result = snapshot(board);
        if (c.tooLarge) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().kind(), ClipboardReadError::Kind::tooLarge);
        } else {
            EXPECT_TRUE(result.has_value() && result->has_value());
        }
    }

    // Extras over the budget are left out quietly.
    FakePasteboard board;
    // The text uses up the whole budget, so even a one-byte extra does not fit. Unlike a supported
    // type, an extra never turns the copy into an error.
    board.copy({ { rep("public.utf8-plain-text", full), rep("com.example.extra", "x") } });
    const auto result = snapshot(board);
    ASSERT_TRUE(result.has_value() && result->has_value());
    EXPECT_EQ(typesOf((*result)->items()[0]), QStringList { "public.utf8-plain-text" });
}

TEST(PasteboardSnapshot, BudgetsAreCheckedBeforeAnythingIsFetched)
{
    // An over-limit text is refused from its size alone.
    FakePasteboard board;
    board.copy({ { rep("public.utf8-plain-text", QByteArray(CapturePolicy::maxPayloadBytes + 1, 'a')) } });
    auto result = snapshot(board);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), ClipboardReadError::Kind::tooLarge);
    // No byte was read, so the refusal came from the announced size.
    EXPECT_EQ(board.bytesRead.load(), 0);

    // 500 extras of 100 KB: those that fit are kept, the others are not fetched, and reading stops once the
    // copy is full.
    const qsizetype extra = 100 * 1000;
    QList<Representation> reps { rep("public.utf8-plain-text", "text") };
    // The number is padded to three digits so that sorting by identifier gives the same order as
    // counting.
    for (int i = 0; i < 500; ++i)
        reps.append({ QStringLiteral("com.example.format%1").arg(i, 3, 10, QLatin1Char('0')), QByteArray(extra, 'x') });
    board.copy({ reps });
    result = snapshot(board);
    ASSERT_TRUE(result.has_value() && result->has_value());
    // One less than the number of representations, as the plain text is among them.
    const qsizetype kept = (*result)->items()[0].size() - 1;
    // The text takes 4 bytes, and the integer division gives the number of whole extras that fit
    // into the rest.
    EXPECT_EQ(kept, (CapturePolicy::maxPayloadBytes - 4) / extra);
    // The total equals the bytes kept, which shows that no extra was fetched and then thrown away.
    EXPECT_EQ(board.bytesRead.load(), 4 + kept * extra);

    // A small extra still fits after a large one that does not.
    board.copy({ { rep("public.utf8-plain-text", QByteArray(CapturePolicy::maxPayloadBytes - 10, 'a')),
        rep("com.example.big", QByteArray(100, 'b')), rep("com.example.small", "c") } });
    // The text leaves 10 bytes. The 100-byte extra is passed over without being fetched, and the
    // search goes on, so the 1-byte extra after it is still taken.
    result = snapshot(board);
    ASSERT_TRUE(result.has_value() && result->has_value());
    EXPECT_EQ(typesOf((*result)->items()[0]), (QStringList { "public.utf8-plain-text", "com.example.small" }));
    EXPECT_FALSE(board.fetchedTypes().contains(QStringLiteral("com.example.big")));
}

// A picture in the encodings a toolkit converts it into: PNG, JPEG, BMP, TIFF, ICO.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A missing image plugin shows up here by the name of the format. The check does not stop the
    // helper, so the caller goes on with whatever bytes were written.
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

// Red grows from left to right and green from top to bottom with blue fixed at 128; at x = 60 of
// 120, red is 60 × 255 / 120 = 127 after integer division.
QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // The cast relies on Format_RGB32, which stores each pixel as one 32-bit QRgb value.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x * 255 / width, y * 255 / height, 128);
    }
    return image;
}

TEST(PasteboardSnapshot, OnePictureIsKeptInOneEncoding)
{
    const QImage small = gradient(120, 80);
    const QByteArray png = encoded(small, "PNG");
    const QByteArray jpeg = encoded(small, "JPEG");
    const QByteArray bmp = encoded(small, "BMP");
    const QByteArray tiff = encoded(small, "TIFF");
    const QByteArray ico = encoded(small, "ICO");
    // Not a real bitmap: only its size matters, because it is too large to be fetched.
    const QByteArray hugeBmp(CapturePolicy::maxPayloadBytes + 1, 'B'); // an 18 MB bitmap of a large picture
    // The offered list is in the owner's order, which must not influence the choice. fetched holds
    // the picture types whose data is really taken, in order: an over-limit bitmap does not appear
    // there, while an empty PNG does, since it is tried before the JPEG replaces it.
    struct Case {
        const char* name;
        QList<Representation> offered;
        const char* kept;
        QStringList fetched;
    } cases[] = {
        { "PNG beside every other encoding",
            { rep("public.png", png), rep("public.jpeg", jpeg), rep("com.microsoft.bmp", bmp),
                rep("com.microsoft.ico", ico), rep("public.tiff", tiff) },
            "public.png", { "public.png" } },
        { "PNG beside an over-limit bitmap", { rep("public.png", png), rep("com.microsoft.bmp", hugeBmp) },
            "public.png", { "public.png" } },
        { "a lossless encoding before a lossy one",
            { rep("public.jpeg", jpeg), rep("com.microsoft.bmp", bmp), rep("public.tiff", tiff) }, "public.tiff",
            { "public.tiff" } },
        { "the lossy one when the lossless one cannot fit",
            { rep("public.jpeg", jpeg), rep("com.microsoft.bmp", hugeBmp) }, "public.jpeg", { "public.jpeg" } },
        { "an empty PNG gives way", { rep("public.png", ""), rep("public.jpeg", jpeg) }, "public.jpeg",
            { "public.png", "public.jpeg" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePasteboard board;
        // The HTML is added to every case to show that choosing one picture encoding leaves the
        // other types alone.
        board.copy({ c.offered + QList<Representation> { rep("public.html", "<img>") } });
        const auto result = snapshot(board);
        ASSERT_TRUE(result.has_value() && result->has_value());
        const auto& item = (*result)->items()[0];
        // The picture stands where its type sorts: PNG first, the others by identifier.
        const QString kept = QString::fromLatin1(c.kept);
        // The second branch fits JPEG and TIFF, whose identifiers sort after public.html. A new
        // case that keeps com.microsoft.bmp would need the opposite order.
        const QStringList expected = kept == QLatin1String("public.png") ? QStringList { kept, "public.html" }
                                                                         : QStringList { "public.html", kept };
        EXPECT_EQ(typesOf(item), expected);
        // Pictures are fetched before the HTML, even where the picture ends up behind it in the
        // item.
        EXPECT_EQ(board.fetchedTypes(), c.fetched + QStringList { "public.html" });
    }

    // A picture that fits in no encoding is too large.
    FakePasteboard board;
    // The PNG data is the same oversized filler as the bitmap, so no encoding is left to fall back
    // on and the copy becomes an error instead of a payload without its picture.
    board.copy({ { rep("public.png", hugeBmp), rep("com.microsoft.bmp", hugeBmp) } });
    const auto result = snapshot(board);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), ClipboardReadError::Kind::tooLarge);
    EXPECT_EQ(board.bytesRead.load(), 0);
}

// An owner encodes each requested encoding anew before it can tell its size: once the PNG is over the limit, the
// lossy encodings are asked before the other lossless ones, which are asked only when no lossy one is offered or
// fits.
TEST(PasteboardSnapshot, AnOverLimitPngSendsTheReadToTheLossyEncodingsFirst)
{
    // One byte over the limit is enough to rule an encoding out; the bytes need not form a
    // picture.
    const QByteArray huge(CapturePolicy::maxPayloadBytes + 1, 'P');
    const QByteArray jpeg = encoded(gradient(120, 80), "JPEG");
    const QByteArray bmp = encoded(gradient(120, 80), "BMP");
    const QByteArray ico = encoded(gradient(32, 32), "ICO");
    // asked is the exact order of requests, and an encoding that turns out too large counts as
    // asked. In the first case the PNG is over the limit, the JPEG fits and the read ends, so
    // TIFF, BMP and ICO are not requested at all. In the third case the JPEG fails as well, and
    // only then is the bitmap's turn.
    struct Case {
        const char* name;
        QList<Representation> offered;
        const char* kept; // none: too large
        QStringList asked;
    } cases[] = {
        { "a browser's over-limit picture",
            { rep("public.png", huge), rep("public.tiff", huge), rep("com.microsoft.bmp", huge),
                rep("public.jpeg", jpeg), rep("com.microsoft.ico", ico) },
            "public.jpeg", { "public.png", "public.jpeg" } },
        { "no lossy encoding: the lossless ones still, before the icon",
            { rep("public.png", huge), rep("public.tiff", huge), rep("com.microsoft.bmp", bmp),
                rep("com.microsoft.ico", ico) },
            "com.microsoft.bmp", { "public.png", "public.tiff", "com.microsoft.bmp" } },
        { "the lossy one over the limit too: the lossless ones after it",
            { rep("public.png", huge), rep("com.microsoft.bmp", bmp), rep("public.jpeg", huge) }, "com.microsoft.bmp",
            { "public.png", "public.jpeg", "com.microsoft.bmp" } },
        { "every encoding over the limit",
            { rep("public.png", huge), rep("com.microsoft.bmp", huge), rep("public.jpeg", huge) }, nullptr,
            { "public.png", "public.jpeg", "com.microsoft.bmp" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePasteboard board;
        board.copy({ c.offered });
        QStringList asked;
        // Records each request at the moment it is made, so it has to be set before the snapshot
        // is taken.
        board.onDataRequest = [&](int, const QString& type) { asked << type; };
        const auto result = snapshot(board);
        EXPECT_EQ(asked, c.asked);
        // A null kept marks the case in which nothing fits. It must be handled before the lines
        // below, which dereference the payload.
        if (!c.kept) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().kind(), ClipboardReadError::Kind::tooLarge);
            continue;
        }
        ASSERT_TRUE(result.has_value() && result->has_value());
        EXPECT_EQ(typesOf((*result)->items()[0]), QStringList { QString::fromLatin1(c.kept) });
    }
}

TEST(PasteboardSnapshot, ItemsWithoutReadableTypesFailTheCopy)
{
    FakePasteboard board;
    // The second item has an app-specific type and an empty HTML, neither of which is enough to
    // make an item. The whole copy fails, although the first item could be read, so the user does
    // not get a partial copy without notice.
    board.copy({ { rep("public.utf8-plain-text", "ok") }, { rep("com.example.only", "x"), rep("public.html", "") } });
    auto result = snapshot(board);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ClipboardReadError::unsupported());

    board.copyTypes({ { QStringLiteral("public.utf8-plain-text") } }); // listed, but no data comes
    result = snapshot(board);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ClipboardReadError::unsupported());
}

// An owner that stops answering costs what it did not hand over: what came is kept, and a copy of which nothing
// came is an error the user reads. A reader told to stop ends the copy silently.
TEST(PasteboardSnapshot, AnOwnerThatStopsAnsweringCostsWhatItDidNotHandOver)
{
    FakePasteboard board;
    board.copy({ { rep("public.utf8-plain-text", "a"), rep("public.html", "<b>b</b>") } });
    // The HTML is the one that arrives because it sorts before the plain text and is therefore
    // requested first.
    board.failAfterRequests = 2; // the item list and the HTML come, then the owner stops answering
    auto result = snapshot(board);
    ASSERT_TRUE(result.has_value() && result->has_value());
    // Compares the first representation alone, so the check does not depend on whether text is
    // derived from the HTML.
    EXPECT_EQ((*result)->items()[0].first(), rep("public.html", "<b>b</b>"));

    // With the item list known but no data at all there is nothing to keep, so this is an error
    // and not an empty payload.
    board.failAfterRequests = 1; // the item list comes, nothing else
    result = snapshot(board);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ClipboardReadError::notHandedOver());

    board.failAfterRequests = 0; // not even the item list
    result = snapshot(board);
    ASSERT_FALSE(result.has_value());
    // The error is the same as one step earlier: for the user it makes no difference at which
    // point the owner went silent.
    EXPECT_EQ(result.error(), ClipboardReadError::notHandedOver());

    // Takes the failure away again, so that the empty result below comes from the stop request and
    // not from a silent owner.
    board.failAfterRequests = -1;
    std::stop_source quitting;
    quitting.request_stop();
    // Opened directly because the snapshot helper passes no stop token. The stop is requested
    // before the board is opened, so the read is cancelled from the start.
    auto contents = board.open(quitting.get_token());
    result = PasteboardSnapshot::take(*contents, QString(), {});
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value());
}

TEST(PasteboardSnapshot, UnopenableImageFilesAreNeverOpenedUnlessRegular)
{
    test::TempDir dir;
    const QString fifo = dir.filePath(QStringLiteral("x.png"));
    // A FIFO with a picture's file name: the name suggests an image file to load, and only a look
    // at the file's type tells otherwise.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    FakePasteboard board;
    const QByteArray url = QUrl::fromLocalFile(fifo).toEncoded();
    board.copy({ { rep("public.file-url", url), rep("public.utf8-plain-text", "x.png") } });
    // Would block forever if the FIFO were opened for reading.
    const auto result = snapshot(board);
    ASSERT_TRUE(result.has_value() && result->has_value());
    // The copy is kept with its own two types, and no picture has been added from the file.
    EXPECT_EQ(typesOf((*result)->items()[0]), (QStringList { "public.file-url", "public.utf8-plain-text" }));
}

TEST(RtfText, ExtractsPlainTextAndSurvivesMalformedInput)
{
    struct Case {
        QByteArray rtf;
        std::optional<QString> text;
    } cases[] = {
        { "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}{\\colortbl;\\red0;}\\f0 Hello\\par World}",
            QStringLiteral("Hello\nWorld") },
        { "{\\rtf1 caf\\'e9 \\u8364? \\{x\\}}", QStringLiteral("café € {x}") },
        { "{\\rtf1\\uc0 \\u-10179\\u-8704 }", QString::fromUtf8("\xF0\x9F\x98\x80") },
        { "{\\rtf1{\\*\\unknown hidden}shown}", QStringLiteral("shown") },
        { "not rtf", std::nullopt },
        { "{\\rtf1 unterminated {{{", QStringLiteral("unterminated ") },
        { "{\\rtf1 \\u-10179 x}", QString(QChar(QChar::ReplacementCharacter)) }, // lone surrogate, fallback skipped
        { "{\\rtf1 \\'zz\\'", QStringLiteral("zz") },
        { QByteArray("{\\rtf1 ") + QByteArray(100000, '{'), std::nullopt }, // nesting beyond any document
        { "{\\rtf1 \\bin99999999 }", QStringLiteral("") },
    };
    // Damaged input gives what could be read up to that point: unclosed groups keep their text,
    // and a \bin length far beyond the data ends the text instead of reading past the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf.left(60).constData());
        // No value means the input was not accepted as RTF, as with plain words or 100000 nested
        // groups. An empty string is a valid document without text, which the \bin row expects.
        EXPECT_EQ(RtfText::plainText(c.rtf), c.text);
    }
}

} // namespace

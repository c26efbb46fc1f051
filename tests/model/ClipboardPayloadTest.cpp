/*
 * Pins how a payload, a list of items that each hold typed representations, is compared,
 * interpreted and stored. fingerprint() hashes a canonical stream of the content, while kind(),
 * text(), plainText() and imageData() derive what the user copied from the types and bytes
 * present. encode() writes a binary property list, and decode() gives back either a whole payload
 * or an error text. The stored-format tests need the fixture folder named by VELMO_FIXTURES, and
 * one of them runs python3 to read the output with a second parser.
 */
#include "model/ClipboardPayload.h"

#include "support/TestPayloads.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

ClipboardPayload payload(QList<ClipboardPayload::Item> items) { return ClipboardPayload(std::move(items)); }
// The length is given because the bytes are raw data: three bytes that cannot start a UTF-8
// character, then nine of plain text. Text that is partly readable must still be refused as a
// whole.
const QByteArray kInvalidUtf8("\xff\xfe\x80 not utf8", 12);

// Uses EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
// value. After a failed open the caller gets an empty array and goes on.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(VELMO_FIXTURES "/payloads/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

} // namespace

TEST(ClipboardPayloadFingerprint, MatchesTheDocumentedStream)
{
    const auto p = payload({ { rep("public.utf8-plain-text", "hello"), rep("public.html", "HHH") } });
    // The fixed digest catches a change of the stream format even if the code and the hand-built
    // stream below were changed together.
    EXPECT_EQ(p.fingerprint(), QStringLiteral("4b96fc7ac5bb06506bff772c6854b430526372721acb7895b6779f637c4fe021"));

    QCryptographicHash manual(QCryptographicHash::Sha256);
    // The stream holds the number of representations, then for each one the length and text of its
    // type and the length and bytes of its data. "public.html" has 11 characters and "HHH" has 3,
    // hence 11:public.html:3:HHH. The lengths keep neighbouring fields from running together, and
    // the types are sorted, so html comes first although it was given second.
    manual.addData(QByteArray("item:2:11:public.html:3:HHH22:public.utf8-plain-text:5:hello"));
    EXPECT_EQ(p.fingerprint(), QString::fromLatin1(manual.result().toHex()));
}

TEST(ClipboardPayloadFingerprint, AnArchiveBesideAPictureIsLeftOutOfTheComparisonOnly)
{
    // A painting program zips its layers anew on every request: the same picture stays the same copy.
    const auto png = rep("public.png", "PNG");
    const auto zip1 = rep("public.zip-archive", "PK layers at 10:01");
    const auto zip2 = rep("public.zip-archive", "PK layers at 10:02");
    // Beside a picture the archive's bytes do not count, but its presence does: the last row drops
    // the archive and must differ. Without a picture, even with text beside it, the archive is
    // compared in full.
    struct Case {
        const char* name;
        ClipboardPayload first, second;
        bool same;
    } cases[] = {
        { "a picture with two archives", payload({ { png, zip1 } }), payload({ { png, zip2 } }), true },
        { "another picture, the same archive", payload({ { png, zip1 } }),
            payload({ { rep("public.png", "OTHER"), zip1 } }), false },
        { "archives without a picture", payload({ { zip1 } }), payload({ { zip2 } }), false },
        { "text beside the archives", payload({ { rep("public.utf8-plain-text", "t"), zip1 } }),
            payload({ { rep("public.utf8-plain-text", "t"), zip2 } }), false },
        { "the picture with and without its archive", payload({ { png, zip1 } }), payload({ { png } }), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.first.fingerprint() == c.second.fingerprint(), c.same) << c.name;
    // The archive stays in the copy.
    EXPECT_EQ(payload({ { png, zip1 } }).items().first().size(), 2);
}

TEST(ClipboardPayloadFingerprint, OrderRules)
{
    const auto a = rep("public.utf8-plain-text", "hello");
    const auto b = rep("public.html", "HHH");
    const auto c = rep("public.png", "PNG");
    // No items means nothing is fed to the hash, so the result is the SHA-256 of empty input.
    EXPECT_EQ(payload({}).fingerprint(),
        QString::fromLatin1(QCryptographicHash::hash({}, QCryptographicHash::Sha256).toHex()));
    // Types are put in order within an item, so the order in which a program offers them has no
    // effect. The order of the items themselves is part of the content.
    EXPECT_EQ(payload({ { a, b } }).fingerprint(), payload({ { b, a } }).fingerprint());
    EXPECT_NE(payload({ { a }, { c } }).fingerprint(), payload({ { c }, { a } }).fingerprint());
    // Representations of one type keep their relative order and both count.
    const auto x1 = rep("public.png", "one");
    const auto x2 = rep("public.png", "two");
    // The sort by type must therefore be stable: both entries are public.png, and an unstable sort
    // could swap them and change the fingerprint between runs.
    EXPECT_NE(payload({ { x1, x2 } }).fingerprint(), payload({ { x2, x1 } }).fingerprint());
    // An empty item still enters the stream.
    QCryptographicHash emptyItem(QCryptographicHash::Sha256);
    // The header with a count of zero keeps a payload of one empty item apart from a payload with
    // no items.
    emptyItem.addData(QByteArray("item:0:"));
    EXPECT_EQ(payload({ {} }).fingerprint(), QString::fromLatin1(emptyItem.result().toHex()));
}

TEST(ClipboardPayload, EmptyPayload)
{
    const ClipboardPayload p;
    // Text is the fallback kind, so it does not promise that text() has a value.
    EXPECT_EQ(p.kind(), ClipKind::text);
    EXPECT_FALSE(p.text());
    EXPECT_FALSE(p.plainText());
    EXPECT_TRUE(p.fileURLs().isEmpty());
    EXPECT_EQ(p.byteCount(), 0);
}

// One row of the table below: a payload and what the derived methods must give for it. The name
// also becomes part of the test's name.
struct DerivedCase {
    const char* name;
    ClipboardPayload payload;
    // A file URL type makes the kind file even when its value cannot be parsed, and a movie wins
    // over a picture in another item. A link needs the whole text to be one http, https or mailto
    // address; spaces around it are allowed, but a line feed at the end makes it text.
    ClipKind kind;
    // Texts of several items are joined with a line feed, which is why two links make a text.
    // Bytes that are not valid UTF-8 are skipped in favour of the URL type, and without one the
    // result is null.
    std::optional<QString> text;
    std::optional<QString> plainText;
    // Stands for what imageData() returns and not for the mere presence of a picture type: it is
    // false for a caption with a picture, but true for a picture file.
    bool hasImage;
    // True where one item holds a picture or PDF, a rich format such as HTML or RTF, and real
    // words. A bare link or a lone object replacement character does not count as words, and text
    // in a separate item does not count either.
    bool textWithPicture;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DerivedCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const DerivedCase& c, std::ostream* os) { *os << c.name; }

class ClipboardPayloadDerived : public ::testing::TestWithParam<DerivedCase> { };

TEST_P(ClipboardPayloadDerived, FollowsTheRules)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.payload.kind(), c.kind) << c.name;
    EXPECT_EQ(c.payload.text(), c.text) << c.name;
    EXPECT_EQ(c.payload.plainText(), c.plainText) << c.name;
    EXPECT_EQ(c.payload.imageData().has_value(), c.hasImage) << c.name;
    EXPECT_EQ(c.payload.isTextWithPicture(), c.textWithPicture) << c.name;
}

// The eight-byte PNG signature and four filler bytes. It is no complete picture, so the rows that
// use it depend on the declared type and not on decoding.
const QByteArray kPng("\x89PNG\r\n\x1a\n....", 12);
const QString kCaption = QStringLiteral("A sunset over the bay");

// The rows come in pairs that differ in one respect, so that each pins one rule. "caption with pdf
// and rtf" is text because everything sits in one item, while "pdf in two items" is a file because
// the words are in another. "https link" and "link then line feed" differ mainly by the last
// character, yet one is a link and the other is text.
INSTANTIATE_TEST_SUITE_P(Table, ClipboardPayloadDerived,
    ::testing::Values(DerivedCase { "plain text", payload({ { rep("public.utf8-plain-text", "hello world") } }),
                          ClipKind::text, QStringLiteral("hello world"), QStringLiteral("hello world"), false, false },
        DerivedCase { "https link", payload({ { rep("public.utf8-plain-text", "https://example.com/a?b=c") } }),
            ClipKind::link, QStringLiteral("https://example.com/a?b=c"), QStringLiteral("https://example.com/a?b=c"),
            false, false },
        DerivedCase { "link then line feed", payload({ { rep("public.utf8-plain-text", "https://example.com\n") } }),
            ClipKind::text, QStringLiteral("https://example.com\n"), QStringLiteral("https://example.com\n"), false,
            false },
        DerivedCase { "link with spaces around",
            payload({ { rep("public.utf8-plain-text", "  http://example.com  ") } }), ClipKind::link,
            QStringLiteral("  http://example.com  "), QStringLiteral("  http://example.com  "), false, false },
        DerivedCase { "mailto", payload({ { rep("public.utf8-plain-text", "mailto:ann@example.com") } }),
            ClipKind::link, QStringLiteral("mailto:ann@example.com"), QStringLiteral("mailto:ann@example.com"), false,
            false },
        DerivedCase { "ftp is text", payload({ { rep("public.utf8-plain-text", "ftp://example.com/file") } }),
            ClipKind::text, QStringLiteral("ftp://example.com/file"), QStringLiteral("ftp://example.com/file"), false,
            false },
        DerivedCase { "two links in two items are text",
            payload({ { rep("public.utf8-plain-text", "https://a.example") },
                { rep("public.utf8-plain-text", "https://b.example") } }),
            ClipKind::text, QStringLiteral("https://a.example\nhttps://b.example"),
            QStringLiteral("https://a.example\nhttps://b.example"), false, false },
        DerivedCase { "invalid utf8 falls back to the url",
            payload({ { rep("public.utf8-plain-text", kInvalidUtf8), rep("public.url", "https://example.org") } }),
            ClipKind::link, QStringLiteral("https://example.org"), QStringLiteral("https://example.org"), false,
            false },
        DerivedCase { "invalid utf8 alone gives no text", payload({ { rep("public.utf8-plain-text", kInvalidUtf8) } }),
            ClipKind::text, std::nullopt, std::nullopt, false, false },
        DerivedCase { "file url to a document",
            payload({ { rep("public.file-url", "file:///home/ann/My%20Notes.txt"),
                rep("public.utf8-plain-text", "My Notes.txt") } }),
            ClipKind::file, QStringLiteral("My Notes.txt"), QStringLiteral("/home/ann/My Notes.txt"), false, false },
        DerivedCase { "picture file",
            payload({ { rep("public.file-url", "file:///home/ann/cat.png"), rep("public.png", kPng) } }),
            ClipKind::file, QStringLiteral("file:///home/ann/cat.png"), std::nullopt, true, false },
        DerivedCase { "unparsable file url falls through",
            payload({ { rep("public.file-url", "not a url"), rep("public.utf8-plain-text", "fallback") } }),
            ClipKind::file, QStringLiteral("fallback"), QStringLiteral("fallback"), false, false },
        DerivedCase { "caption with picture",
            payload({ { rep("public.png", kPng), rep("public.html", "<img>"),
                rep("public.utf8-plain-text", kCaption.toUtf8()) } }),
            ClipKind::text, kCaption, kCaption, false, true },
        DerivedCase { "bare link with picture is an image",
            payload({ { rep("public.png", kPng), rep("public.html", "<img>"),
                rep("public.utf8-plain-text", "https://example.com/cat") } }),
            ClipKind::image, QStringLiteral("https://example.com/cat"), QStringLiteral("https://example.com/cat"), true,
            false },
        DerivedCase { "object replacement only is an image",
            payload({ { rep("public.tiff", "TIFF"), rep("public.rtf", "{\\rtf1}"),
                rep("public.utf8-plain-text", QString(QChar(0xFFFC)).append(QStringLiteral("  ")).toUtf8()) } }),
            ClipKind::image, QString(QChar(0xFFFC)).append(QStringLiteral("  ")),
            QString(QChar(0xFFFC)).append(QStringLiteral("  ")), true, false },
        DerivedCase { "one word with picture is text",
            payload({ { rep("public.png", kPng), rep("public.html", "<img>"), rep("public.utf8-plain-text", "cat") } }),
            ClipKind::text, QStringLiteral("cat"), QStringLiteral("cat"), false, true },
        DerivedCase { "caption with pdf and rtf",
            payload({ { rep("com.adobe.pdf", "%PDF"), rep("public.rtf", "{\\rtf1}"),
                rep("public.utf8-plain-text", "two words") } }),
            ClipKind::text, QStringLiteral("two words"), QStringLiteral("two words"), false, true },
        DerivedCase { "pdf alone is a file", payload({ { rep("com.adobe.pdf", "%PDF-1.7") } }), ClipKind::file,
            std::nullopt, std::nullopt, false, false },
        DerivedCase { "pdf in two items is a file",
            payload({ { rep("com.adobe.pdf", "%PDF"), rep("public.html", "<p>") },
                { rep("public.utf8-plain-text", "two words") } }),
            ClipKind::file, QStringLiteral("two words"), QStringLiteral("two words"), false, false },
        DerivedCase { "movie wins over picture",
            payload({ { rep("public.png", kPng) }, { rep("public.mpeg-4", "MP4") } }), ClipKind::video, std::nullopt,
            std::nullopt, true, false },
        DerivedCase { "unknown image type is no image", payload({ { rep("com.example.private", "bytes") } }),
            ClipKind::text, std::nullopt, std::nullopt, false, false }),
    [](const auto& testInfo) {
        std::string name = testInfo.param.name;
        // GoogleTest accepts only letters, digits and underscores in these names, so "https link"
        // becomes https_link. Names must also stay unique after this, so two rows may not differ
        // in punctuation alone. The cast matters because isalnum is undefined for a negative char.
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(ClipboardPayload, ImageAndFilePreferences)
{
    const auto pngAfterTiff = payload({ { rep("public.tiff", "TIFF") }, { rep("public.png", kPng) } });
    // imageData() prefers PNG even though the TIFF sits in an earlier item.
    EXPECT_EQ(pngAfterTiff.imageData(), kPng);
    // first() has no preference for PNG of its own: asked for both types, it gives the TIFF here.
    EXPECT_EQ(pngAfterTiff.first({ QStringLiteral("public.tiff"), QStringLiteral("public.png") }), QByteArray("TIFF"));
    EXPECT_FALSE(pngAfterTiff.first({ QStringLiteral("public.heic") }));

    const auto webp = payload({ { rep("org.webmproject.webp", "WEBP") } });
    EXPECT_EQ(webp.imageData(), QByteArray("WEBP"));
    EXPECT_EQ(webp.kind(), ClipKind::image);

    // Of four file URL entries, the web address and the invalid bytes are dropped without spoiling
    // the rest, and the two that remain keep their order.
    const auto files
        = payload({ { rep("public.file-url", "file:///a/one.txt") }, { rep("public.file-url", "https://x.example/") },
            { rep("public.file-url", kInvalidUtf8) }, { rep("public.file-url", "file:///b/two.pdf") } });
    ASSERT_EQ(files.fileURLs().size(), 2);
    EXPECT_EQ(files.fileURLs()[0].path(), QStringLiteral("/a/one.txt"));
    EXPECT_EQ(files.fileURLs()[1].path(), QStringLiteral("/b/two.pdf"));
    EXPECT_EQ(files.kind(), ClipKind::file);

    const auto movie = payload({ { rep("public.utf8-plain-text", "x") }, { rep("com.apple.quicktime-movie", "MOV") } });
    ASSERT_TRUE(movie.movie());
    EXPECT_EQ(movie.movie()->type, QStringLiteral("com.apple.quicktime-movie"));
    // Only data bytes count, across all items and without the type names: 1 for "x" and 3 for
    // "MOV".
    EXPECT_EQ(movie.byteCount(), 4);
}

TEST(ClipboardPayloadStoredFormat, RoundTripsThroughOurOwnCoder)
{
    // More than 65,535 bytes, so the length no longer fits in two bytes and the coder has to write
    // a wider one.
    QByteArray big(70000, '\0');
    // 31 is odd, so the products modulo 256 run through all 256 byte values before they repeat.
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 31);
    // Covers the edges of the format: a NUL inside text, whose length is given so that the literal
    // is not cut there, an item with no representations, and a representation with no data.
    const auto original
        = payload({ { rep("public.utf8-plain-text", QByteArray("nul\0inside", 10)), rep("public.png", big) }, {},
            { rep("app.example.private", {}) } });
    const QByteArray stored = original.encode();
    EXPECT_TRUE(stored.startsWith("bplist00"));
    const auto decoded = ClipboardPayload::decode(stored);
    ASSERT_TRUE(decoded) << decoded.error().toStdString();
    EXPECT_EQ(*decoded, original);
    EXPECT_EQ(decoded->fingerprint(), original.fingerprint());

    // An empty payload is a valid stored value and must come back as one, not as an error.
    const auto empty = ClipboardPayload::decode(ClipboardPayload().encode());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->items().isEmpty());
}

TEST(ClipboardPayloadStoredFormat, ReadsWhatAnotherWriterWrote)
{
    // The picture's data holds each byte value from 0 to 255 once, so a reader that treats data as
    // text or loses a byte shows up.
    const auto expected
        = payload({ { rep("public.utf8-plain-text", "hello"), rep("public.html", "HHH") }, { rep("public.png", [] {
                       QByteArray b(256, '\0');
                       for (int i = 0; i < 256; ++i)
                           b[i] = char(i);
                       return b;
                   }()) } });
    // The binary and the XML form must give the same payload, so decode() cannot rely on the
    // bplist00 header that encode() writes.
    for (const char* name : { "two-items.bin.plist", "two-items.xml.plist" }) {
        const auto decoded = ClipboardPayload::decode(fixture(name));
        ASSERT_TRUE(decoded) << name << ": " << decoded.error().toStdString();
        EXPECT_EQ(*decoded, expected) << name;
    }
    const auto empty = ClipboardPayload::decode(fixture("empty.bin.plist"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->items().isEmpty());

    // A key the decoder does not know is ignored and does not make the value fail.
    const auto extra = ClipboardPayload::decode(fixture("extra-key.bin.plist"));
    ASSERT_TRUE(extra);
    EXPECT_EQ(*extra, payload({ { rep("public.utf8-plain-text", "x") } }));
}

TEST(ClipboardPayloadStoredFormat, MalformedValuesFailWhole)
{
    // Nothing is salvaged from a value with a wrong shape: the result is an error with a message,
    // never a shorter payload.
    for (const char* name : { "no-items.bin.plist", "data-not-data.bin.plist", "type-not-string.bin.plist",
             "item-not-array.bin.plist", "not-a-plist.bin" }) {
        const auto decoded = ClipboardPayload::decode(fixture(name));
        EXPECT_FALSE(decoded) << name;
        if (!decoded) {
            EXPECT_FALSE(decoded.error().isEmpty()) << name;
        }
    }
    // Zero bytes are an error, unlike the encoded form of an empty payload.
    EXPECT_FALSE(ClipboardPayload::decode(QByteArray()));
    EXPECT_FALSE(ClipboardPayload::decode(QByteArray("plain words")));
    // Every truncation of a valid value fails or decodes whole; none crashes.
    const QByteArray stored = fixture("two-items.bin.plist");
    // A binary property list is read from the 32-byte trailer at its end, so each cut makes other
    // bytes stand in for the trailer, with other offsets and counts. Both outcomes are allowed,
    // but a decoded payload may not have more items than the original two.
    for (int cut = 1; cut < stored.size(); ++cut) {
        const auto decoded = ClipboardPayload::decode(stored.left(cut));
        if (decoded) {
            EXPECT_LE(decoded->items().size(), 2);
        }
    }
}

TEST(ClipboardPayloadStoredFormat, AnotherReaderReadsWhatWeWrite)
{
    // The content tells text from bytes: an accented letter that takes two bytes in UTF-8, and
    // picture data that starts with a NUL and so needs its length given.
    const auto original = payload({ { rep("public.utf8-plain-text", "caf\xc3\xa9"), rep("public.html", "<b>x</b>") },
        { rep("public.png", QByteArray("\x00\x01\xff", 3)) } });
    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("ours.plist")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(original.encode());
    // Closing flushes the buffered bytes; the script opens the same path and could otherwise read
    // a short file.
    out.close();

    QProcess python;
    python.start(
        QStringLiteral("python3"), { QStringLiteral(VELMO_FIXTURES "/payloads/check_roundtrip.py"), out.fileName() });
    // Also false when python3 could not be started, so the test needs it on the search path. The
    // wait is limited to 30 seconds.
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The script's line is compared character by character, including key order and spaces, with
    // data in hex: "<b>x</b>" becomes 3c623e783c2f623e. The format flag confirms that the file is
    // read as binary.
    EXPECT_EQ(python.readAllStandardOutput().trimmed(),
        QByteArray(
            R"({"format_binary": true, "items": [[{"type": "public.utf8-plain-text", "data": "636166c3a9"}, )"
            R"({"type": "public.html", "data": "3c623e783c2f623e"}], [{"type": "public.png", "data": "0001ff"}]]})"));
}

namespace {

// A binary property list laid out from its values' encodings, with one-byte references and four-byte offsets.
QByteArray binaryPlist(const QList<QByteArray>& values)
{
    // The header takes eight bytes, so the first value is at offset 8. Offsets are noted before
    // each value is added, and the table of offsets follows the last value.
    QByteArray out = "bplist00";
    QList<quint32> offsets;
    for (const QByteArray& value : values) {
        offsets.append(quint32(out.size()));
        out += value;
    }
    const quint32 table = quint32(out.size());
    // Fills the array from its last byte backwards, taking the low eight bits each time: 0x0102 in
    // four bytes gives 00 00 01 02.
    auto bigEndian = [](quint64 v, int width) {
        QByteArray b(width, '\0');
        for (int i = width - 1; i >= 0; --i, v >>= 8)
            b[i] = char(v & 0xFF);
        return b;
    };
    for (quint32 offset : offsets)
        out += bigEndian(offset, 4);
    // The 32-byte trailer: six unused bytes, the widths of an offset and a reference, then the
    // number of values, the index of the root and the start of the offset table in eight bytes
    // each. The root index is 0, so callers must put the root first, and one-byte references allow
    // no more than 256 values.
    out += QByteArray(6, '\0') + char(4) + char(1) + bigEndian(quint64(values.size()), 8) + bigEndian(0, 8)
        + bigEndian(table, 8);
    return out;
}

// {"items": [item × copies]} where the one item [{"type": "public.png", "data": <bytes × size>}] is stored once.
QByteArray sharedItemPlist(int copies, int size)
{
    // 0xAF marks an array whose length follows as an integer, here in one byte, so copies may not
    // exceed 255. The elements all refer to value 3, the single stored item.
    QByteArray items
        = QByteArray(1, char(0xAF)) + QByteArray::fromHex("10") + char(copies) + QByteArray(copies, char(3));
    // The position in this list is the number used in references. Value 0 maps key 1 to array 2,
    // value 3 is an array holding dictionary 4, and that pairs keys 5 and 6 with values 7 and 8.
    // Inserting a value means renumbering the rest. The literal for "data" is split because its
    // first letters are hex digits and would be taken into the escape.
    return binaryPlist({ QByteArray::fromHex("d10102"), "\x55items", items, QByteArray::fromHex("a104"),
        QByteArray::fromHex("d205060708"), "\x54type",
        "\x54"
        "data",
        "\x5apublic.png",
        QByteArray::fromHex("4f12") + QByteArray(1, char(size >> 24)) + char(size >> 16) + char(size >> 8) + char(size)
            + QByteArray(size, 'x') });
}

} // namespace

// Damaged or tampered stored values found by fuzzing: each is refused with the decoder's error, never an abort,
// a huge allocation or a payload over the capture limit.
TEST(ClipboardPayloadStoredFormat, RefusesHostileValues)
{
    struct Case {
        const char* name;
        QByteArray stored;
    };
    // Ten thousand arrays are opened and none is closed, so a parser that recurses for each level
    // would go that deep before it reaches the end of the input.
    QByteArray deepXml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < 10000; ++i)
        deepXml += "<array>";
    // The rows are small on disk, at most a little over 1 MiB; what they stress is the reading.
    // The shared item comes to 17 × 1,048,576 = 17,825,792 bytes once expanded, so a check of the
    // stored size alone would let it through.
    const Case cases[] = {
        // {"items": [[{"data": <>, "type": "b\0\xe9"}]]}: the type holds a NUL.
        { "NUL in type",
            QByteArray::fromHex(
                "62706c6973743030d10102556974656d73a103a104d20506070854646174615474797065406200e90000080b1113151a1f24"
                "25000000000000010100000000000000090000000000000000000000000000002a") },
        // Ten references to the next array, ten levels deep: over 2 GB once the references are copied.
        { "nested references",
            QByteArray::fromHex(
                "62706c6973743030d201020304556974656d73517aa0aa05050505050505050505aa06060606060606060606aa0707070707"
                "0707070707aa08080808080808080808aa09090909090909090909aa0a0a0a0a0a0a0a0a0a0aaa0b0b0b0b0b0b0b0b0b0baa"
                "0c0c0c0c0c0c0c0c0c0ca10d40080d131516212c37424d58636e700000000000000101000000000000000e00000000000000"
                "000000000000000071") },
        // One item of 1 MiB stored once and listed 17 times: 1 MiB on disk, 17 MiB once read.
        { "shared item over the limit", sharedItemPlist(17, 1 << 20) },
        { "deep XML", deepXml },
    };
    for (const Case& c : cases) {
        const auto decoded = ClipboardPayload::decode(c.stored);
        EXPECT_FALSE(decoded) << c.name;
        if (!decoded) {
            EXPECT_FALSE(decoded.error().isEmpty()) << c.name;
        }
    }

    // Shared values within the bounds are read as the parser expands them.
    const auto shared = ClipboardPayload::decode(sharedItemPlist(15, 1 << 20));
    ASSERT_TRUE(shared) << shared.error().toStdString();
    EXPECT_EQ(shared->items().size(), 15);
    // Each listed copy counts in full, 15 × 1,048,576 = 15,728,640 bytes, although the data is
    // stored once. With the refused row of 17 copies this brackets the limit between 15 and 17
    // MiB.
    EXPECT_EQ(shared->byteCount(), 15 << 20);
    EXPECT_EQ(shared->items().last().first().type, QStringLiteral("public.png"));
}

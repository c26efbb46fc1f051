#include "platform/PictureCheck.h"
#include "support/TestImages.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace velmo;
using Verdict = PictureCheck::Verdict;

namespace {

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(VELMO_FIXTURES "/pictures/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// A chunk of `type` that claims `length` bytes and holds `data` (the check reads no checksum: it is zero).
QByteArray chunk(const char* type, const QByteArray& data, std::optional<quint32> length = std::nullopt)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(length.value_or(quint32(data.size())), out.data());
    return out + QByteArray(type, 4) + data + QByteArray(4, '\0');
}

// A real PNG with `extra` placed after its header chunk.
QByteArray withChunk(const QByteArray& extra)
{
    const QByteArray png = velmo::test::pngOf(3, 2);
    constexpr qsizetype afterHeader = 8 + 25;
    return png.left(afterHeader) + extra + png.mid(afterHeader);
}

Verdict deviceVerdict(const QByteArray& bytes, qint64 start = 0)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(start);
    const Verdict verdict = PictureCheck::verdict(buffer);
    EXPECT_EQ(buffer.pos(), start) << "the check moved the device";
    return verdict;
}

TEST(PictureCheckTest, ChunksMustLieWithinTheBytesAndAncillaryOnesUnderTheCap)
{
    const QByteArray underCap(int(PictureCheck::maxAncillaryChunk), 'a');
    const QByteArray overCap(int(PictureCheck::maxAncillaryChunk) + 1, 'a');
    const QByteArray sound = velmo::test::pngOf(3, 2);
    struct Case {
        const char* name;
        QByteArray bytes;
        Verdict expected;
    } cases[] = {
        { "a sound PNG", sound, Verdict::admitted },
        { "not a PNG at all", QByteArray("GIF89a\x01\x00\x01\x00", 10), Verdict::admitted },
        { "nothing", QByteArray(), Verdict::admitted },
        { "a PNG cut before its end, at a chunk boundary", sound.left(sound.size() - 12), Verdict::admitted },
        { "trailing bytes after IEND", sound + QByteArray(3, 'x'), Verdict::admitted },
        { "text at the cap, present", withChunk(chunk("tEXt", underCap)), Verdict::admitted },
        { "frame data above the cap, present", withChunk(chunk("fdAT", overCap)), Verdict::admitted },
        { "text above the cap, present", withChunk(chunk("tEXt", overCap)), Verdict::oversized },
        { "profile above the cap, present", withChunk(chunk("iCCP", overCap)), Verdict::oversized },
        { "tEXt claiming 1.5 GiB", fixture("text-claims-1.5GiB.png"), Verdict::oversized },
        { "zTXt claiming 1.5 GiB", fixture("ztxt-claims-1.5GiB.png"), Verdict::oversized },
        { "iTXt claiming 1.5 GiB", fixture("itxt-claims-1.5GiB.png"), Verdict::oversized },
        { "sPLT claiming 1.5 GiB", fixture("splt-claims-1.5GiB.png"), Verdict::oversized },
        { "a length above 2^31 - 1", withChunk(chunk("IDAT", "x", 0x80000000u)), Verdict::oversized },
        { "image data claiming more than there is", withChunk(chunk("IDAT", "xyz", 4000)), Verdict::truncated },
        { "text claiming one byte more than there is", withChunk(chunk("tEXt", "k\0v", 4)).left(8 + 25 + 15),
            Verdict::truncated },
        { "a chunk head cut short", sound.left(8 + 25 + 5), Verdict::truncated },
        { "a chunk type that is no name", withChunk(chunk("t\x01Xt", "k\0v")), Verdict::malformed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PictureCheck::verdict(c.bytes), c.expected);
        EXPECT_EQ(deviceVerdict(c.bytes), c.expected);
        // A device is checked from where it stands.
        EXPECT_EQ(deviceVerdict("junk" + c.bytes, 4), c.expected);
    }
}

// A JPEG segment: its marker and its payload, with the length field that counts itself.
QByteArray jpegSegment(quint8 marker, const QByteArray& payload)
{
    QByteArray out("\xff", 1);
    out += char(marker);
    const quint16 length = quint16(payload.size() + 2);
    out += char(length >> 8);
    out += char(length & 0xff);
    return out + payload;
}

// A frame header of `width` × `height` with three components at full resolution.
QByteArray jpegFrame(quint8 marker, int width, int height)
{
    QByteArray payload(1, char(8));
    payload += char(height >> 8);
    payload += char(height & 0xff);
    payload += char(width >> 8);
    payload += char(width & 0xff);
    payload += char(3);
    payload += QByteArray("\x01\x11\x00\x02\x11\x01\x03\x11\x01", 9);
    return jpegSegment(marker, payload);
}

// A scan header over `components` of the frame's components, then a little entropy-coded data holding a stuffed
// 0xFF and a restart marker.
QByteArray jpegScan(int components = 1)
{
    QByteArray header(1, char(components));
    for (int i = 1; i <= components; ++i)
        header += QByteArray(1, char(i)) + QByteArray(1, '\0');
    header += QByteArray("\x00\x3f\x00", 3);
    return jpegSegment(0xDA, header) + QByteArray("\x12\xff\x00\x34\xff\xd0\x56", 7);
}

QByteArray jpegScans(int count) { return jpegScan().repeated(count); }

QByteArray jpegOf(const QByteArray& body) { return QByteArray("\xff\xd8", 2) + body + QByteArray("\xff\xd9", 2); }

QByteArray realJpeg(bool progressive)
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QPainter(&image).fillRect(40, 30, 120, 90, Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

struct JpegCase {
    std::string name;
    QByteArray bytes;
    Verdict expected;
};

void expectJpegVerdicts(const std::vector<JpegCase>& cases)
{
    for (const JpegCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PictureCheck::verdict(c.bytes), c.expected);
        EXPECT_EQ(deviceVerdict(c.bytes), c.expected);
        EXPECT_EQ(deviceVerdict("junk" + c.bytes, 4), c.expected);
    }
}

// Each further scan of a JPEG is decoded over the whole picture again, and a frame decoded in several passes keeps
// its coefficients in memory: the scans and such a frame's size are bounded before any decoder starts.
TEST(PictureCheckTest, JpegScansAndWholeFrameCoefficientsAreBounded)
{
    const QByteArray progressive = realJpeg(true);
    const QByteArray baseline = realJpeg(false);
    // A payload that holds the bytes of a scan marker is skipped by its length, never counted.
    const QByteArray comment = jpegSegment(0xFE, QByteArray(300, '\xff') + QByteArray("\xff\xda", 2).repeated(200));
    expectJpegVerdicts({
        { "a progressive JPEG as encoders write it", progressive, Verdict::admitted },
        { "a baseline JPEG", baseline, Verdict::admitted },
        { "a progressive JPEG cut short", progressive.left(progressive.size() / 2), Verdict::admitted },
        { "a hundred scans", jpegOf(jpegFrame(0xC2, 64, 64) + jpegScans(PictureCheck::maxJpegScans)),
            Verdict::admitted },
        { "one scan too many", jpegOf(jpegFrame(0xC2, 64, 64) + jpegScans(PictureCheck::maxJpegScans + 1)),
            Verdict::oversized },
        { "thousands of scans", jpegOf(jpegFrame(0xC2, 64, 64) + jpegScans(27000)), Verdict::oversized },
        { "scan markers inside a comment", jpegOf(comment + jpegFrame(0xC2, 64, 64) + jpegScans(3)),
            Verdict::admitted },
        { "a progressive 10000 x 10000 frame", jpegOf(jpegFrame(0xC2, 10000, 10000) + jpegScans(1)),
            Verdict::oversized },
        { "a progressive 6000 x 6000 frame", jpegOf(jpegFrame(0xC2, 6000, 6000) + jpegScans(1)), Verdict::admitted },
        { "a sequential 10000 x 10000 frame in one scan", jpegOf(jpegFrame(0xC0, 10000, 10000) + jpegScan(3)),
            Verdict::admitted },
        { "a sequential 10000 x 10000 frame in three scans", jpegOf(jpegFrame(0xC0, 10000, 10000) + jpegScans(3)),
            Verdict::oversized },
        { "a sequential 6000 x 6000 frame in three scans", jpegOf(jpegFrame(0xC0, 6000, 6000) + jpegScans(3)),
            Verdict::admitted },
        { "a segment shorter than its own length field", jpegOf(QByteArray("\xff\xe0\x00\x01", 4)),
            Verdict::malformed },
    });
}

// The decoder skips bytes that are no marker where one belongs and decodes on: the check finds the same markers,
// so no stray byte hides a scan or a frame from it.
TEST(PictureCheckTest, StrayBytesHideNoJpegMarker)
{
    const QByteArray tables = jpegSegment(0xDB, QByteArray(65, '\x01')) + jpegSegment(0xC4, QByteArray(29, '\0'));
    const QByteArray soi("\xff\xd8", 2);
    const QByteArray eoi("\xff\xd9", 2);
    struct Body {
        const char* name;
        QByteArray frame;
        QByteArray scans;
    } bodies[] = {
        { "2000 scans", jpegFrame(0xC2, 64, 64), jpegScans(2000) },
        { "a 100 MP progressive frame", jpegFrame(0xC2, 10000, 10000), jpegScans(1) },
    };
    std::vector<JpegCase> cases;
    for (const Body& body : bodies) {
        const std::string name = body.name;
        const auto shaped
            = [&](const QByteArray& beforeFrame, const QByteArray& beforeTables, const QByteArray& beforeScans) {
                  return soi + beforeTables + tables + beforeFrame + body.frame + beforeScans + body.scans + eoi;
              };
        const QByteArray none;
        const QByteArray zero(1, '\0');
        const QByteArray stuffed("\xff\x00\x00\x10", 4);
        const QByteArray fill(7, '\xff');
        cases.push_back({ name + " as it is", shaped(none, none, none), Verdict::oversized });
        cases.push_back({ name + ", a zero before the frame", shaped(zero, none, none), Verdict::oversized });
        cases.push_back({ name + ", a zero before the tables", shaped(none, zero, none), Verdict::oversized });
        cases.push_back({ name + ", a zero before the scans", shaped(none, none, zero), Verdict::oversized });
        cases.push_back({ name + ", text before the frame", shaped("junk bytes", none, none), Verdict::oversized });
        cases.push_back({ name + ", FF 00 read as no marker", shaped(stuffed, stuffed, stuffed), Verdict::oversized });
        cases.push_back(
            { name + ", no FF after the start of image", shaped(none, "\x12\x34", none), Verdict::oversized });
        cases.push_back({ name + ", fill bytes before markers", shaped(fill, fill, fill), Verdict::oversized });
    }
    // Legal fill bytes and stray bytes around a sound body keep it sound.
    const QByteArray small = jpegFrame(0xC0, 64, 64) + jpegScan(3);
    cases.push_back({ "fill bytes before each marker of a sound body",
        soi + QByteArray(5, '\xff') + tables + QByteArray(3, '\xff') + small + QByteArray(2, '\xff') + eoi,
        Verdict::admitted });
    cases.push_back({ "a zero before the frame of a sound body", soi + tables + QByteArray(1, '\0') + small + eoi,
        Verdict::admitted });
    cases.push_back({ "a real baseline JPEG with fill bytes",
        [] {
            QByteArray bytes = realJpeg(false);
            return bytes.insert(2, QByteArray(9, '\xff'));
        }(),
        Verdict::admitted });
    // What the decoder refuses is refused.
    cases.push_back({ "a scan before any frame", soi + tables + jpegScan(1) + small + eoi, Verdict::malformed });
    cases.push_back({ "a second frame", soi + small + small + eoi, Verdict::malformed });
    cases.push_back({ "a marker no decoder knows",
        soi
            + QByteArray("\xff\x05\x00\x04"
                         "ab",
                6)
            + small + eoi,
        Verdict::malformed });
    cases.push_back({ "a scan header of the wrong length",
        soi + jpegFrame(0xC0, 64, 64) + jpegSegment(0xDA, QByteArray("\x01\x01\x00\x00\x3f", 5)) + eoi,
        Verdict::malformed });
    // Nothing, or too little to hold a picture, goes to the decoder, which shows nothing.
    cases.push_back({ "only a start of image", soi, Verdict::admitted });
    cases.push_back({ "only markers", soi + QByteArray("\xff\xd0\xff\x01\xff\xd9", 6), Verdict::admitted });
    cases.push_back({ "a frame cut in its header", soi + jpegFrame(0xC2, 10000, 10000).left(6), Verdict::admitted });
    expectJpegVerdicts(cases);
}

// A BMP of `width` × `height` at `bits` a pixel whose header says its pixels start after it, with `data` after it.
QByteArray bmpOf(qint32 width, qint32 height, quint16 bits, quint32 compression, const QByteArray& data)
{
    QByteArray out("BM", 2);
    const auto put = [&](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += char((value >> (8 * i)) & 0xff);
    };
    put(quint32(54 + data.size()), 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(quint32(width), 4);
    put(quint32(height), 4);
    put(1, 2);
    put(bits, 2);
    put(compression, 4);
    // Image size, resolution and palette counts: none given.
    return out + QByteArray(20, '\0') + data;
}

// A TIFF of `width` × `height` colour pixels whose strips (or, in an old-style JPEG TIFF, data) are `strips`,
// one after the other, each `rows` rows high; in either byte order.
struct TiffJpeg {
    int width = 320;
    int height = 200;
    int rows = 200;
    int compression = 7;
    bool bigEndian = false;
    QList<QByteArray> strips;
    // Points the second strip at the first one's bytes.
    bool overlapping = false;

    QByteArray bytes() const
    {
        QByteArray out(bigEndian ? "MM\0*" : "II*\0", 4);
        const auto put = [&](quint32 value, int bytesWide) {
            for (int i = 0; i < bytesWide; ++i) {
                const int shift = 8 * (bigEndian ? bytesWide - 1 - i : i);
                out.append(char((value >> shift) & 0xFF));
            }
        };
        put(8, 4);
        struct Entry {
            quint16 tag;
            quint16 type; // 3 SHORT, 4 LONG
            quint32 count;
            quint32 value; // or where the values are
        };
        const quint32 entries = 10;
        const quint32 afterDirectory = 8 + 2 + entries * 12 + 4;
        const quint32 bitsAt = afterDirectory;
        const quint32 offsetsAt = bitsAt + 6;
        const quint32 countsAt = offsetsAt + 4 * quint32(strips.size());
        quint32 dataAt = countsAt + 4 * quint32(strips.size());
        QList<quint32> offsets;
        for (const QByteArray& strip : strips) {
            offsets.append(overlapping && !offsets.isEmpty() ? offsets.first() : dataAt);
            dataAt += quint32(strip.size());
        }
        const quint32 n = quint32(strips.size());
        const Entry directory[entries] = {
            { 256, 4, 1, quint32(width) },
            { 257, 4, 1, quint32(height) },
            { 258, 3, 3, bitsAt },
            { 259, 3, 1, quint32(compression) },
            { 262, 3, 1, 6 }, // YCbCr, as the JPEG holds it
            { 273, 4, n, n == 1 ? offsets.first() : offsetsAt },
            { 277, 3, 1, 3 },
            { 278, 4, 1, quint32(rows) },
            { 279, 4, n, n == 1 ? quint32(strips.first().size()) : countsAt },
            { 284, 3, 1, 1 },
        };
        put(entries, 2);
        for (const Entry& e : directory) {
            put(e.tag, 2);
            put(e.type, 2);
            put(e.count, 4);
            if (e.type == 3 && e.count == 1) {
                put(e.value, 2);
                put(0, 2);
            } else {
                put(e.value, 4);
            }
        }
        put(0, 4);
        for (int i = 0; i < 3; ++i)
            put(8, 2);
        for (const quint32 offset : offsets)
            put(offset, 4);
        for (const QByteArray& strip : strips)
            put(quint32(strip.size()), 4);
        for (const QByteArray& strip : strips)
            out += strip;
        return out;
    }
};

// A TIFF's JPEG strips go to the same JPEG decoder, one by one: each is held to the JPEG walk, so no strip carries a
// scan bomb or a frame of hundreds of megabytes of coefficients past it, while real JPEG TIFFs still decode.
TEST(PictureCheckTest, JpegStripsOfATiffAreWalkedAsJpegs)
{
    const QByteArray baseline = realJpeg(false);
    const QByteArray bomb = jpegOf(jpegFrame(0xC2, 64, 64) + jpegScans(2000));
    const QByteArray hiddenBomb = jpegOf(QByteArray(1, '\0') + jpegFrame(0xC2, 64, 64) + jpegScans(2000));
    const QByteArray large = jpegOf(jpegFrame(0xC2, 10000, 10000) + jpegScans(1));
    const QByteArray small = jpegOf(jpegFrame(0xC0, 64, 64) + jpegScan(3));
    const auto tiff = [](QList<QByteArray> strips, int compression = 7, bool bigEndian = false) {
        TiffJpeg t;
        t.strips = std::move(strips);
        t.compression = compression;
        t.bigEndian = bigEndian;
        t.rows = t.height / int(t.strips.size());
        return t.bytes();
    };
    TiffJpeg overlapping;
    overlapping.strips = { small, small };
    overlapping.rows = 100;
    overlapping.overlapping = true;
    std::vector<JpegCase> cases = {
        { "a real JPEG in a TIFF", tiff({ baseline }), Verdict::admitted },
        { "a real JPEG in a big-endian TIFF", tiff({ baseline }, 7, true), Verdict::admitted },
        { "a strip of 2000 scans", tiff({ bomb }), Verdict::oversized },
        { "a strip of 2000 scans in a big-endian TIFF", tiff({ bomb }, 7, true), Verdict::oversized },
        { "a strip of 2000 scans behind a stray byte", tiff({ hiddenBomb }), Verdict::oversized },
        { "a sound strip, then one of 2000 scans", tiff({ small, bomb }), Verdict::oversized },
        { "a strip of a 100 MP progressive frame", tiff({ large }), Verdict::oversized },
        { "an old-style JPEG strip of 2000 scans", tiff({ bomb }, 6), Verdict::oversized },
        { "a strip that starts no stream", tiff({ QByteArray("\x12\x34", 2) + small }), Verdict::malformed },
        { "an old-style strip that goes on with a scan", tiff({ small, QByteArray("\x12\x34", 2) + jpegScan(3) }, 6),
            Verdict::malformed },
        { "an old-style strip that goes on with restarts", tiff({ small, QByteArray("\x12\xff\xd0\x34", 4) }, 6),
            Verdict::admitted },
        { "two strips on the same bytes", overlapping.bytes(), Verdict::malformed },
        { "strips of 2000 scans, not compressed as JPEG", tiff({ bomb }, 1), Verdict::admitted },
    };
    expectJpegVerdicts(cases);

    // The fixture is a TIFF as the decoder reads it.
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(tiff({ baseline }), "TIFF"));
    EXPECT_EQ(decoded.size(), QSize(320, 200));
}

// A BMP holds its pixels as they are or run-length coded: a header claiming more than the bytes hold is refused
// before a decoder fills a picture of that size from nothing.
TEST(PictureCheckTest, BmpPixelsMustLieWithinTheBytes)
{
    QByteArray written;
    {
        QBuffer buffer(&written);
        buffer.open(QIODevice::WriteOnly);
        QImage image(33, 7, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(QImageWriter(&buffer, "bmp").write(image));
    }
    const struct Case {
        const char* name;
        QByteArray bytes;
        Verdict expected;
    } cases[] = {
        { "a BMP as Qt writes it", written, Verdict::admitted },
        { "a BMP cut short", written.left(written.size() - 1), Verdict::truncated },
        { "56 bytes claiming 9720 x 9720", bmpOf(9720, 9720, 32, 0, QByteArray(2, '\0')), Verdict::truncated },
        { "a top-down BMP with its rows", bmpOf(5, -3, 24, 0, QByteArray(16 * 3, 'p')), Verdict::admitted },
        { "a top-down BMP a row short", bmpOf(5, -3, 24, 0, QByteArray(16 * 2, 'p')), Verdict::truncated },
        { "run-length coded, two bytes a run", bmpOf(510, 2, 8, 1, QByteArray(8, '\0')), Verdict::admitted },
        { "run-length coded, claiming 94 MP in 2 bytes", bmpOf(9720, 9720, 8, 1, QByteArray(2, '\0')),
            Verdict::truncated },
        { "a header cut short", written.left(20), Verdict::truncated },
        { "an empty picture, which the decoder refuses", bmpOf(0, 0, 24, 0, QByteArray()), Verdict::admitted },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PictureCheck::verdict(c.bytes), c.expected);
        EXPECT_EQ(deviceVerdict(c.bytes), c.expected);
        EXPECT_EQ(deviceVerdict("junk" + c.bytes, 4), c.expected);
    }
}

} // namespace

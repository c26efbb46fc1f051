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

// A frame header of `width` × `height` with three components.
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

// `count` scans, each a scan header and a little entropy-coded data holding a stuffed 0xFF and a restart marker.
QByteArray jpegScans(int count)
{
    QByteArray scans;
    for (int i = 0; i < count; ++i)
        scans += jpegSegment(0xDA, QByteArray("\x01\x01\x00\x00\x00\x00", 6))
            + QByteArray("\x12\xff\x00\x34\xff\xd0\x56", 7);
    return scans;
}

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

// Each further scan of a progressive JPEG is decoded over the whole picture again, and its coefficients stay in
// memory: the scans and a progressive picture's pixels are bounded before any decoder starts.
TEST(PictureCheckTest, JpegScansAndProgressivePixelsAreBounded)
{
    const QByteArray progressive = realJpeg(true);
    const QByteArray baseline = realJpeg(false);
    // A payload that holds the bytes of a scan marker is skipped by its length, never counted.
    const QByteArray comment = jpegSegment(0xFE, QByteArray(300, '\xff') + QByteArray("\xff\xda", 2).repeated(200));
    const struct Case {
        const char* name;
        QByteArray bytes;
        Verdict expected;
    } cases[] = {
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
        { "a baseline 10000 x 10000 frame", jpegOf(jpegFrame(0xC0, 10000, 10000) + jpegScans(1)), Verdict::admitted },
        { "a segment shorter than its own length field", jpegOf(QByteArray("\xff\xe0\x00\x01", 4)),
            Verdict::malformed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PictureCheck::verdict(c.bytes), c.expected);
        EXPECT_EQ(deviceVerdict(c.bytes), c.expected);
        EXPECT_EQ(deviceVerdict("junk" + c.bytes, 4), c.expected);
    }
}

} // namespace

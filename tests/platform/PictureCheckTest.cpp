#include "platform/PictureCheck.h"
#include "support/TestImages.h"

#include <QBuffer>
#include <QFile>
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

} // namespace

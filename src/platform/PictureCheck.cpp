#include "platform/PictureCheck.h"

#include <QtEndian>
#include <algorithm>
#include <functional>

namespace velmo {

namespace {
    constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
    constexpr qint64 kPngSignatureSize = 8;
    constexpr qint64 kPngChunkHead = 8; // length and type
    constexpr qint64 kPngChunkCrc = 4;
    constexpr quint32 kPngMaxLength = 0x7fffffff;

    bool isChunkLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

    // Walks the chunks after the signature of a PNG of `size` bytes; `head` reads the 8-byte chunk head at an
    // offset (false when it cannot).
    PictureCheck::Verdict walkPngChunks(qint64 size, const std::function<bool(qint64, char*)>& head)
    {
        qint64 at = kPngSignatureSize;
        char bytes[kPngChunkHead];
        // A PNG may end without its IEND at a chunk boundary: decoders show what arrived.
        while (at < size) {
            if (size - at < kPngChunkHead || !head(at, bytes))
                return PictureCheck::Verdict::truncated;
            const quint32 length = qFromBigEndian<quint32>(bytes);
            const char* type = bytes + 4;
            if (!isChunkLetter(type[0]) || !isChunkLetter(type[1]) || !isChunkLetter(type[2])
                || !isChunkLetter(type[3]))
                return PictureCheck::Verdict::malformed;
            if (length > kPngMaxLength)
                return PictureCheck::Verdict::oversized;
            // The fifth bit of the first letter (lower case) marks an ancillary chunk.
            const bool ancillary = (type[0] & 0x20) != 0;
            if (ancillary && length > PictureCheck::maxAncillaryChunk && QByteArrayView(type, 4) != "fdAT")
                return PictureCheck::Verdict::oversized;
            if (qint64(length) + kPngChunkCrc > size - at - kPngChunkHead)
                return PictureCheck::Verdict::truncated;
            if (QByteArrayView(type, 4) == "IEND")
                return PictureCheck::Verdict::admitted;
            at += kPngChunkHead + qint64(length) + kPngChunkCrc;
        }
        return PictureCheck::Verdict::admitted;
    }
} // namespace

PictureCheck::Verdict PictureCheck::verdict(QByteArrayView bytes)
{
    if (!bytes.startsWith(QByteArrayView(kPngSignature, kPngSignatureSize)))
        return Verdict::admitted;
    return walkPngChunks(bytes.size(), [&](qint64 at, char* out) {
        std::copy_n(bytes.data() + at, kPngChunkHead, out);
        return true;
    });
}

PictureCheck::Verdict PictureCheck::verdict(QIODevice& device)
{
    if (device.peek(kPngSignatureSize) != QByteArrayView(kPngSignature, kPngSignatureSize))
        return Verdict::admitted;
    if (device.isSequential())
        return Verdict::truncated;
    const qint64 start = device.pos();
    const Verdict result = walkPngChunks(device.size() - start, [&](qint64 at, char* out) {
        return device.seek(start + at) && device.read(out, kPngChunkHead) == kPngChunkHead;
    });
    device.seek(start);
    return result;
}

} // namespace velmo

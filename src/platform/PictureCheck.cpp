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
    constexpr char kJpegSignature[] = "\xff\xd8\xff";
    constexpr qint64 kJpegSignatureSize = 3;

    // Reads the bytes of a picture by offset, a window at a time, from memory or from a device.
    class PictureCheckBytes {
    public:
        using Fill = std::function<qint64(qint64 at, char* out, qint64 length)>;
        PictureCheckBytes(qint64 size, Fill fill)
            : m_size(size)
            , m_fill(std::move(fill))
        {
        }
        qint64 size() const { return m_size; }
        // The byte at `at`, or -1 past the end or when it cannot be read.
        int at(qint64 offset)
        {
            if (offset < 0 || offset >= m_size)
                return -1;
            if (offset < m_windowStart || offset >= m_windowStart + m_window.size()) {
                m_window.resize(int(std::min<qint64>(kWindow, m_size - offset)));
                const qint64 got = m_fill(offset, m_window.data(), m_window.size());
                if (got <= 0) {
                    m_window.clear();
                    return -1;
                }
                m_window.resize(int(got));
                m_windowStart = offset;
            }
            return quint8(m_window.at(int(offset - m_windowStart)));
        }

    private:
        static constexpr qint64 kWindow = 64 * 1024;
        qint64 m_size;
        Fill m_fill;
        QByteArray m_window;
        qint64 m_windowStart = 0;
    };

    // Walks the markers of a JPEG. Each scan of a progressive picture runs over the whole picture again, and a
    // progressive picture keeps every coefficient in memory: both are bounded before a decoder starts. A file
    // cut short is judged by what is there, as decoders show what arrived.
    PictureCheck::Verdict walkJpegMarkers(PictureCheckBytes& bytes)
    {
        qint64 at = 2;
        int scans = 0;
        while (true) {
            if (bytes.at(at) != 0xFF)
                return PictureCheck::Verdict::admitted; // no marker where one belongs: the decoder's to judge
            while (bytes.at(at) == 0xFF)
                ++at;
            const int marker = bytes.at(at++);
            if (marker < 0 || marker == 0xD9)
                return PictureCheck::Verdict::admitted;
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
                continue;
            const int high = bytes.at(at);
            const int low = bytes.at(at + 1);
            if (high < 0 || low < 0)
                return PictureCheck::Verdict::admitted;
            const qint64 length = (high << 8) | low;
            if (length < 2)
                return PictureCheck::Verdict::malformed;
            const bool progressiveFrame = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            if (progressiveFrame && length >= 8) {
                const qint64 height = (qint64(bytes.at(at + 3)) << 8) | bytes.at(at + 4);
                const qint64 width = (qint64(bytes.at(at + 5)) << 8) | bytes.at(at + 6);
                if (height * width > PictureCheck::maxProgressivePixels)
                    return PictureCheck::Verdict::oversized;
            }
            at += length;
            if (marker != 0xDA)
                continue;
            if (++scans > PictureCheck::maxJpegScans)
                return PictureCheck::Verdict::oversized;
            // The entropy-coded data: a 0xFF in it is followed by a zero byte or a restart marker.
            while (true) {
                const int byte = bytes.at(at);
                if (byte < 0)
                    return PictureCheck::Verdict::admitted;
                if (byte == 0xFF) {
                    const int next = bytes.at(at + 1);
                    if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7))
                        break;
                    at += 2;
                    continue;
                }
                ++at;
            }
        }
    }

    PictureCheck::Verdict walkPicture(qint64 size, const PictureCheckBytes::Fill& fill)
    {
        char head[kPngSignatureSize] = {};
        const qint64 got = fill(0, head, std::min(size, kPngSignatureSize));
        const QByteArrayView start(head, std::max<qint64>(0, got));
        if (start.startsWith(QByteArrayView(kJpegSignature, kJpegSignatureSize))) {
            PictureCheckBytes bytes(size, fill);
            return walkJpegMarkers(bytes);
        }
        if (!start.startsWith(QByteArrayView(kPngSignature, kPngSignatureSize)))
            return PictureCheck::Verdict::admitted;
        return walkPngChunks(size, [&](qint64 at, char* out) { return fill(at, out, kPngChunkHead) == kPngChunkHead; });
    }
} // namespace

PictureCheck::Verdict PictureCheck::verdict(QByteArrayView bytes)
{
    return walkPicture(bytes.size(), [&](qint64 at, char* out, qint64 length) {
        const qint64 n = std::clamp<qint64>(bytes.size() - at, 0, length);
        std::copy_n(bytes.data() + at, n, out);
        return n;
    });
}

PictureCheck::Verdict PictureCheck::verdict(QIODevice& device)
{
    const QByteArray head = device.peek(kPngSignatureSize);
    const bool png = head == QByteArrayView(kPngSignature, kPngSignatureSize);
    const bool jpeg = head.startsWith(QByteArrayView(kJpegSignature, kJpegSignatureSize));
    if (!png && !jpeg)
        return Verdict::admitted;
    if (device.isSequential())
        return png ? Verdict::truncated : Verdict::admitted;
    const qint64 start = device.pos();
    const Verdict result = walkPicture(device.size() - start, [&](qint64 at, char* out, qint64 length) {
        return device.seek(start + at) ? device.read(out, length) : qint64(-1);
    });
    device.seek(start);
    return result;
}

} // namespace velmo

#include "platform/PictureCheck.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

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
    constexpr char kJpegSignature[] = "\xff\xd8";
    constexpr qint64 kJpegSignatureSize = 2;
    // The most components a frame may have for the decoder to take it.
    constexpr int kJpegMaxComponents = 10;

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

    // The next marker from `at` as the JPEG decoder searches for one: bytes other than 0xFF are stray and skipped,
    // a run of 0xFF is fill before the marker's code, and 0xFF 0x00 is a stuffed data byte, not a marker. The
    // search is the same after a segment as in entropy-coded data. `code` is -1 at the end of the bytes.
    struct JpegMarker {
        int code;
        qint64 after;
    };
    JpegMarker nextJpegMarker(PictureCheckBytes& bytes, qint64 at)
    {
        while (true) {
            int byte = bytes.at(at++);
            while (byte >= 0 && byte != 0xFF)
                byte = bytes.at(at++);
            while (byte == 0xFF)
                byte = bytes.at(at++);
            if (byte < 0)
                return { -1, at };
            if (byte != 0x00)
                return { byte, at };
        }
    }

    bool isJpegFrame(int marker)
    {
        return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    }
    bool isProgressiveJpegFrame(int marker)
    {
        return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
    }
    // Markers that stand alone: restarts and TEM.
    bool isStandaloneJpegMarker(int marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }
    // Markers followed by a length and a payload the decoder reads or skips (tables, restart interval, line
    // count, application data, comments); any other marker stops the decoder with an error.
    bool isJpegSegment(int marker)
    {
        return isJpegFrame(marker) || marker == 0xC4 || marker == 0xCC || (marker >= 0xDA && marker <= 0xDD)
            || (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
    }

    // What a frame header tells of the memory a decoder keeps when it holds every coefficient of the picture:
    // 64 coefficients of two bytes per 8 × 8 block of each component, its blocks rounded up to whole units of its
    // sampling. Negative when the header is not one a decoder takes.
    qint64 jpegCoefficientBytes(PictureCheckBytes& bytes, qint64 payload, qint64 length, int& components)
    {
        const qint64 height = (qint64(bytes.at(payload + 1)) << 8) | bytes.at(payload + 2);
        const qint64 width = (qint64(bytes.at(payload + 3)) << 8) | bytes.at(payload + 4);
        components = bytes.at(payload + 5);
        if (components < 1 || components > kJpegMaxComponents || length != 8 + 3 * components)
            return -1;
        int sampling[kJpegMaxComponents][2] = {};
        int maxH = 1;
        int maxV = 1;
        for (int i = 0; i < components; ++i) {
            const int factors = bytes.at(payload + 6 + 3 * i + 1);
            sampling[i][0] = factors >> 4;
            sampling[i][1] = factors & 0x0F;
            if (sampling[i][0] < 1 || sampling[i][0] > 4 || sampling[i][1] < 1 || sampling[i][1] > 4)
                return -1;
            maxH = std::max(maxH, sampling[i][0]);
            maxV = std::max(maxV, sampling[i][1]);
        }
        const auto blocks = [](qint64 pixels, int factor, int maxFactor) {
            const qint64 inBlocks = (pixels * factor + qint64(maxFactor) * 8 - 1) / (qint64(maxFactor) * 8);
            return (inBlocks + factor - 1) / factor * factor;
        };
        qint64 total = 0;
        for (int i = 0; i < components; ++i)
            total += blocks(width, sampling[i][0], maxH) * blocks(height, sampling[i][1], maxV) * 64 * 2;
        return total;
    }

    // Walks the markers of a JPEG from its start of image as the decoder does. Each scan runs over the whole
    // picture again, and a frame decoded in more than one pass (progressive, or sequential with a first scan that
    // leaves out some components) keeps every coefficient in memory: both are bounded before a decoder starts.
    // A marker the decoder would stop at with an error, or a segment it cannot read, refuses the file; a file cut
    // short is judged by what is there, as decoders show what arrived.
    PictureCheck::Verdict walkJpegMarkers(PictureCheckBytes& bytes)
    {
        qint64 at = kJpegSignatureSize;
        bool frame = false;
        bool progressive = false;
        int components = 0;
        qint64 coefficientBytes = 0;
        int scans = 0;
        while (true) {
            const JpegMarker marker = nextJpegMarker(bytes, at);
            at = marker.after;
            if (marker.code < 0 || marker.code == 0xD9)
                return PictureCheck::Verdict::admitted;
            if (isStandaloneJpegMarker(marker.code))
                continue;
            if (!isJpegSegment(marker.code))
                return PictureCheck::Verdict::malformed;
            const int high = bytes.at(at);
            const int low = bytes.at(at + 1);
            if (high < 0 || low < 0)
                return PictureCheck::Verdict::admitted;
            const qint64 length = (high << 8) | low;
            if (length < 2)
                return PictureCheck::Verdict::malformed;
            const qint64 payload = at + 2;
            if (payload + length - 2 > bytes.size())
                return PictureCheck::Verdict::admitted;
            if (isJpegFrame(marker.code)) {
                if (frame)
                    return PictureCheck::Verdict::malformed;
                frame = true;
                progressive = isProgressiveJpegFrame(marker.code);
                coefficientBytes = jpegCoefficientBytes(bytes, payload, length, components);
                if (coefficientBytes < 0)
                    return PictureCheck::Verdict::malformed;
            } else if (marker.code == 0xDA) {
                if (!frame)
                    return PictureCheck::Verdict::malformed;
                if (++scans > PictureCheck::maxJpegScans)
                    return PictureCheck::Verdict::oversized;
                // The first scan decides: a frame whose scan holds fewer components than it has is decoded in
                // several passes over a buffer of every coefficient.
                const int inScan = bytes.at(payload);
                if (inScan < 1 || inScan > 4 || length != 6 + 2 * inScan)
                    return PictureCheck::Verdict::malformed;
                if (scans == 1 && (progressive || inScan < components)
                    && coefficientBytes > PictureCheck::maxCoefficientBytes)
                    return PictureCheck::Verdict::oversized;
            }
            at += length;
        }
    }

    // A JPEG stream inside another file, `size` bytes from `offset` of `bytes`, as the decoder is handed it.
    PictureCheckBytes jpegWithin(PictureCheckBytes& bytes, qint64 offset, qint64 size)
    {
        return PictureCheckBytes(size, [&bytes, offset, size](qint64 at, char* out, qint64 length) {
            qint64 n = 0;
            for (; n < length && at + n < size; ++n) {
                const int byte = bytes.at(offset + at + n);
                if (byte < 0)
                    break;
                out[n] = char(byte);
            }
            return n;
        });
    }

    // Reads the directories of a TIFF (classic or BigTIFF, either byte order) for what reaches the JPEG decoder.
    class TiffReader {
    public:
        explicit TiffReader(PictureCheckBytes& bytes)
            : m_bytes(bytes)
            , m_little(bytes.at(0) == 'I')
            , m_big(number(2, 2) == 43)
        {
        }
        bool big() const { return m_big; }
        // An unsigned number of `width` bytes at `at`; -1 when the bytes are not there.
        qint64 number(qint64 at, int width)
        {
            quint64 value = 0;
            for (int i = 0; i < width; ++i) {
                const int byte = m_bytes.at(at + (m_little ? width - 1 - i : i));
                if (byte < 0)
                    return -1;
                value = (value << 8) | quint64(byte);
            }
            return value > quint64(std::numeric_limits<qint64>::max()) ? -1 : qint64(value);
        }
        // One entry of a directory: its type's size in bytes, its count, and where its values lie.
        struct Entry {
            int tag = 0;
            int typeSize = 0;
            qint64 count = 0;
            qint64 values = -1;
        };
        Entry entry(qint64 at)
        {
            Entry e;
            e.tag = int(number(at, 2));
            const qint64 type = number(at + 2, 2);
            // BYTE, ASCII, SHORT, LONG, RATIONAL, SBYTE, UNDEFINED, SSHORT, SLONG, SRATIONAL, FLOAT, DOUBLE, IFD,
            // LONG8, SLONG8, IFD8.
            static constexpr int sizes[] = { 0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8 };
            e.typeSize = type > 0 && type < qint64(std::size(sizes)) ? sizes[type] : 0;
            const int word = m_big ? 8 : 4;
            e.count = number(at + 4, word);
            if (e.typeSize == 0 || e.count < 0 || e.count > (qint64(1) << 40))
                return e;
            const qint64 inline_ = at + 4 + word;
            e.values = e.count * e.typeSize <= word ? inline_ : number(inline_, word);
            return e;
        }
        // The `index`th number of an entry of BYTE, SHORT, LONG or LONG8 values; -1 when it is not there.
        qint64 value(const Entry& e, qint64 index)
        {
            if (e.values < 0 || index >= e.count
                || (e.typeSize != 1 && e.typeSize != 2 && e.typeSize != 4 && e.typeSize != 8))
                return -1;
            return number(e.values + index * e.typeSize, e.typeSize);
        }

    private:
        PictureCheckBytes& m_bytes;
        bool m_little;
        bool m_big;
    };

    constexpr int kTiffCompressionOldJpeg = 6;
    constexpr int kTiffCompressionJpeg = 7;
    // Past this many directories a chain is taken as a loop.
    constexpr int kTiffMaxDirectories = 1024;
    constexpr qint64 kTiffMaxEntries = 4096;
    // A 100-megapixel picture in 16 × 16 tiles has some 400,000.
    constexpr qint64 kTiffMaxStrips = qint64(1) << 20;

    // A TIFF's JPEG-compressed strips and tiles go to the JPEG decoder one by one, each a stream of its own after
    // the shared tables: each is walked as a JPEG file is, and the file is refused when one fails. A strip of an
    // old-style JPEG TIFF that does not start a stream of its own continues the one its directory points to, so
    // only restart markers may stand in it. The strips of one directory may not share bytes: the walk, like the
    // decoder, reads each once. Directories and strips the decoder cannot find are its to refuse.
    PictureCheck::Verdict checkTiff(PictureCheckBytes& bytes)
    {
        TiffReader tiff(bytes);
        const int word = tiff.big() ? 8 : 4;
        const int countWidth = tiff.big() ? 8 : 2;
        const int entrySize = tiff.big() ? 20 : 12;
        qint64 directory = tiff.number(tiff.big() ? 8 : 4, word);
        std::vector<qint64> seen;
        const auto walkStream = [&](qint64 offset, qint64 length, bool mayContinue) {
            length = std::min(length, bytes.size() - offset);
            PictureCheckBytes stream = jpegWithin(bytes, offset, length);
            if (stream.at(0) == 0xFF && stream.at(1) == 0xD8)
                return walkJpegMarkers(stream);
            if (!mayContinue)
                return PictureCheck::Verdict::malformed;
            for (JpegMarker marker = nextJpegMarker(stream, 0); marker.code >= 0 && marker.code != 0xD9;
                 marker = nextJpegMarker(stream, marker.after)) {
                if (!isStandaloneJpegMarker(marker.code))
                    return PictureCheck::Verdict::malformed;
            }
            return PictureCheck::Verdict::admitted;
        };
        while (directory > 0 && directory < bytes.size()) {
            if (std::find(seen.begin(), seen.end(), directory) != seen.end())
                break;
            if (seen.size() >= std::size_t(kTiffMaxDirectories))
                return PictureCheck::Verdict::malformed;
            seen.push_back(directory);
            const qint64 entries = tiff.number(directory, countWidth);
            if (entries < 0 || entries > kTiffMaxEntries)
                return PictureCheck::Verdict::malformed;
            // A directory may name its compression more than once, and readers differ on which one holds: JPEG
            // in any of them has its strips walked.
            bool jpeg = false;
            bool old = false;
            TiffReader::Entry offsets;
            TiffReader::Entry counts;
            TiffReader::Entry tables;
            qint64 interchange = -1;
            qint64 interchangeLength = 0;
            for (qint64 i = 0; i < entries; ++i) {
                const TiffReader::Entry e = tiff.entry(directory + countWidth + i * entrySize);
                switch (e.tag) {
                case 259: {
                    const qint64 compression = tiff.value(e, 0);
                    jpeg = jpeg || compression == kTiffCompressionJpeg || compression == kTiffCompressionOldJpeg;
                    old = old || compression == kTiffCompressionOldJpeg;
                    break;
                }
                case 273:
                case 324:
                    offsets = e;
                    break;
                case 279:
                case 325:
                    counts = e;
                    break;
                case 347:
                    tables = e;
                    break;
                case 513:
                    interchange = tiff.value(e, 0);
                    break;
                case 514:
                    interchangeLength = tiff.value(e, 0);
                    break;
                default:
                    break;
                }
            }
            directory = tiff.number(directory + countWidth + entries * entrySize, word);
            if (!jpeg)
                continue;
            if (tables.values >= 0 && tables.typeSize == 1) {
                const PictureCheck::Verdict verdict = walkStream(tables.values, tables.count, false);
                if (verdict != PictureCheck::Verdict::admitted)
                    return verdict;
            }
            if (old && interchange >= 0 && interchangeLength > 0) {
                const PictureCheck::Verdict verdict = walkStream(interchange, interchangeLength, false);
                if (verdict != PictureCheck::Verdict::admitted)
                    return verdict;
            }
            if (offsets.count > kTiffMaxStrips)
                return PictureCheck::Verdict::oversized;
            std::vector<std::pair<qint64, qint64>> strips;
            for (qint64 i = 0; i < offsets.count; ++i) {
                const qint64 offset = tiff.value(offsets, i);
                const qint64 length = tiff.value(counts, i);
                if (offset < 0 || length < 0)
                    return PictureCheck::Verdict::malformed;
                if (offset >= bytes.size() || length == 0)
                    continue;
                strips.emplace_back(offset, std::min(length, bytes.size() - offset));
            }
            std::sort(strips.begin(), strips.end());
            for (std::size_t i = 0; i < strips.size(); ++i) {
                if (i > 0 && strips[i].first < strips[i - 1].first + strips[i - 1].second)
                    return PictureCheck::Verdict::malformed;
                const PictureCheck::Verdict verdict = walkStream(strips[i].first, strips[i].second, old);
                if (verdict != PictureCheck::Verdict::admitted)
                    return verdict;
            }
        }
        return PictureCheck::Verdict::admitted;
    }

    // A BMP's pixels lie in its file as they are, or run-length coded: a header that claims more pixels than its
    // bytes can hold would have the decoder fill a picture of that size from nothing. Its rows must lie within the
    // bytes present, and run-length coded data hold at least one two-byte run for every 255 pixels.
    PictureCheck::Verdict checkBmp(PictureCheckBytes& bytes)
    {
        const auto number = [&](qint64 at, int width) {
            qint64 value = 0;
            for (int i = width - 1; i >= 0; --i)
                value = (value << 8) | std::max(0, bytes.at(at + i));
            return value;
        };
        constexpr qint64 fileHeader = 14;
        if (bytes.size() < fileHeader + 12)
            return PictureCheck::Verdict::truncated;
        const qint64 infoSize = number(fileHeader, 4);
        const bool core = infoSize == 12;
        if (!core && (infoSize < 40 || bytes.size() < fileHeader + 40))
            return PictureCheck::Verdict::truncated;
        const qint64 width = core ? number(fileHeader + 4, 2) : qint32(number(fileHeader + 4, 4));
        const qint64 rawHeight = core ? number(fileHeader + 6, 2) : qint32(number(fileHeader + 8, 4));
        const qint64 height = std::abs(rawHeight);
        const qint64 bitsPerPixel = number(fileHeader + (core ? 10 : 14), 2);
        const qint64 compression = core ? 0 : number(fileHeader + 16, 4);
        // The decoder refuses empty pictures and codings it does not know by itself.
        if (width <= 0 || height == 0 || bitsPerPixel == 0)
            return PictureCheck::Verdict::admitted;
        const qint64 dataStart = std::max(number(10, 4), fileHeader + infoSize);
        const double present = double(bytes.size() - std::min(dataStart, bytes.size()));
        const double pixels = double(width) * double(height);
        if (compression == 0 || compression == 3 || compression == 6) {
            const double rowBytes = std::ceil(double(width) * double(bitsPerPixel) / 32.0) * 4.0;
            return rowBytes * double(height) > present ? PictureCheck::Verdict::truncated
                                                       : PictureCheck::Verdict::admitted;
        }
        if (compression == 1 || compression == 2)
            return std::ceil(pixels / 255.0) * 2.0 > present ? PictureCheck::Verdict::truncated
                                                             : PictureCheck::Verdict::admitted;
        return PictureCheck::Verdict::admitted;
    }

    enum class PictureKind { png, jpeg, bmp, tiff, other };
    PictureKind pictureKind(QByteArrayView head)
    {
        if (head.startsWith(QByteArrayView(kPngSignature, kPngSignatureSize)))
            return PictureKind::png;
        if (head.startsWith(QByteArrayView(kJpegSignature, kJpegSignatureSize)))
            return PictureKind::jpeg;
        if (head.startsWith("BM"))
            return PictureKind::bmp;
        if (head.startsWith(QByteArrayView("II*\0", 4)) || head.startsWith(QByteArrayView("MM\0*", 4))
            || head.startsWith(QByteArrayView("II+\0", 4)) || head.startsWith(QByteArrayView("MM\0+", 4)))
            return PictureKind::tiff;
        return PictureKind::other;
    }

    PictureCheck::Verdict walkPicture(qint64 size, const PictureCheckBytes::Fill& fill)
    {
        char head[kPngSignatureSize] = {};
        const qint64 got = fill(0, head, std::min(size, kPngSignatureSize));
        PictureCheckBytes bytes(size, fill);
        switch (pictureKind(QByteArrayView(head, std::max<qint64>(0, got)))) {
        case PictureKind::jpeg:
            return walkJpegMarkers(bytes);
        case PictureKind::bmp:
            return checkBmp(bytes);
        case PictureKind::tiff:
            return checkTiff(bytes);
        case PictureKind::png:
            return walkPngChunks(
                size, [&](qint64 at, char* out) { return fill(at, out, kPngChunkHead) == kPngChunkHead; });
        case PictureKind::other:
            break;
        }
        return PictureCheck::Verdict::admitted;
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
    if (pictureKind(device.peek(kPngSignatureSize)) == PictureKind::other)
        return Verdict::admitted;
    if (device.isSequential())
        return Verdict::truncated;
    const qint64 start = device.pos();
    const Verdict result = walkPicture(device.size() - start, [&](qint64 at, char* out, qint64 length) {
        return device.seek(start + at) ? device.read(out, length) : qint64(-1);
    });
    device.seek(start);
    return result;
}

} // namespace velmo

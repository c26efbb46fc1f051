// Picture bytes from outside, as the structural check sees them before any decoder: the check over bytes and
// over a device must agree, never read outside the data, and leave the device where it stood. A JPEG it admits
// must be one the decoder reads within the bounds, by a model of how the decoder finds and reads its markers; so
// must every JPEG strip or tile of a TIFF it admits.
#include "platform/PictureCheck.h"

#include <QBuffer>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

using namespace velmo;

namespace {

// What the JPEG decoder does with the bytes, from its documented marker reading: after the start of image it
// looks for each marker by skipping any byte that is not 0xFF (counted as extraneous data, a warning only),
// then any number of 0xFF fill bytes; a 0xFF followed by 0x00 is data and the search goes on. Segments of
// tables and application data are skipped by their length; a scan's entropy-coded data ends at the first such
// marker too. The decoder stops with an error at a marker it does not know, a second start of image or frame,
// a scan before the frame, or a header of the wrong length; a frame read in one pass stops at a second scan.
// Its input ends at the end of the bytes (the reader then supplies an end of image).
struct DecoderModel {
    int scans = 0;
    long long wholeFrameBytes = 0; // coefficients held at once, when the frame is read in several passes
    long long extraneousBytes = 0;
    bool error = false;

    DecoderModel(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
        if (size < 2 || data[0] != 0xFF || data[1] != 0xD8)
            return;
        m_pos = 2;
        run();
    }

private:
    int byte() { return m_pos < m_size ? m_data[m_pos++] : -1; }
    int word()
    {
        const int high = byte();
        const int low = byte();
        return high < 0 || low < 0 ? -1 : high * 256 + low;
    }
    int nextMarker()
    {
        for (;;) {
            int c = byte();
            while (c >= 0 && c != 0xFF) {
                ++extraneousBytes;
                c = byte();
            }
            do
                c = byte();
            while (c == 0xFF);
            if (c != 0)
                return c; // -1 at the end
            extraneousBytes += 2;
        }
    }
    bool skip(long long count)
    {
        if (count > static_cast<long long>(m_size - m_pos))
            return false;
        m_pos += size_t(count);
        return true;
    }
    void run()
    {
        bool sawFrame = false;
        bool progressive = false;
        bool multiPass = false;
        int componentIds[256] = {};
        int components = 0;
        int hFactor[256] = {};
        int vFactor[256] = {};
        long long width = 0;
        long long height = 0;
        for (;;) {
            const int marker = nextMarker();
            if (marker < 0 || marker == 0xD9)
                return;
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
                continue;
            if (marker == 0xD8)
                return fail();
            const bool frameMarker
                = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            const bool segment = frameMarker || marker == 0xC4 || marker == 0xCC || marker == 0xDA || marker == 0xDB
                || marker == 0xDC || marker == 0xDD || (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
            if (!segment)
                return fail();
            const int length = word();
            if (length < 0)
                return;
            if (frameMarker) {
                // The decoder reads five kinds of frame: sequential, extended, progressive, and the arithmetic
                // coded sequential and progressive.
                if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2 && marker != 0xC9 && marker != 0xCA)
                    return fail();
                if (sawFrame)
                    return fail();
                if (m_size - m_pos < size_t(std::max(length - 2, 0)))
                    return;
                sawFrame = true;
                progressive = marker == 0xC2 || marker == 0xCA;
                byte(); // precision
                height = word();
                width = word();
                components = byte();
                if (length != 8 + 3 * components || components < 1 || components > 10 || height <= 0 || width <= 0)
                    return fail();
                for (int i = 0; i < components; ++i) {
                    componentIds[i] = byte();
                    const int factors = byte();
                    hFactor[i] = factors >> 4;
                    vFactor[i] = factors & 15;
                    byte(); // table
                }
                continue;
            }
            if (marker == 0xDA) {
                if (!sawFrame)
                    return fail();
                if (m_size - m_pos < size_t(std::max(length - 2, 0)))
                    return;
                const int inScan = byte();
                if (length != 6 + 2 * inScan || inScan < 1 || inScan > 4)
                    return fail();
                for (int i = 0; i < inScan; ++i) {
                    const int id = byte();
                    byte();
                    if (std::find(componentIds, componentIds + components, id) == componentIds + components)
                        return fail();
                }
                skip(3);
                if (scans == 0) {
                    int maxH = 0;
                    int maxV = 0;
                    for (int i = 0; i < components; ++i) {
                        if (hFactor[i] < 1 || hFactor[i] > 4 || vFactor[i] < 1 || vFactor[i] > 4)
                            return fail();
                        maxH = std::max(maxH, hFactor[i]);
                        maxV = std::max(maxV, vFactor[i]);
                    }
                    multiPass = progressive || inScan < components;
                    if (multiPass) {
                        for (int i = 0; i < components; ++i) {
                            long long across = (width * hFactor[i] + maxH * 8 - 1) / (maxH * 8);
                            long long down = (height * vFactor[i] + maxV * 8 - 1) / (maxV * 8);
                            across = (across + hFactor[i] - 1) / hFactor[i] * hFactor[i];
                            down = (down + vFactor[i] - 1) / vFactor[i] * vFactor[i];
                            wholeFrameBytes += across * down * 64 * 2;
                        }
                    }
                } else if (!multiPass) {
                    return fail();
                }
                ++scans;
                continue;
            }
            // Tables and the restart interval must hold at least their length; application data, comments and
            // the line count with a shorter length are read as empty.
            const bool table = marker == 0xC4 || marker == 0xCC || marker == 0xDB || marker == 0xDD;
            if (length < 2 && table)
                return fail();
            if (length > 2 && !skip(length - 2))
                return;
        }
    }
    void fail() { error = true; }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// The streams a TIFF reader hands the JPEG decoder: in every directory compressed as JPEG (7) or old-style JPEG
// (6), each strip's or tile's bytes, as its offset and byte count say (cut at the end of the file).
std::vector<std::pair<size_t, size_t>> tiffJpegStreams(const uint8_t* data, size_t size)
{
    std::vector<std::pair<size_t, size_t>> streams;
    if (size < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')))
        return streams;
    const bool little = data[0] == 'I';
    bool ok = true;
    const auto number = [&](uint64_t at, int width) -> uint64_t {
        if (at > size || uint64_t(width) > size - at) {
            ok = false;
            return 0;
        }
        uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | data[at + (little ? width - 1 - i : i)];
        return value;
    };
    const uint64_t magic = number(2, 2);
    const bool big = magic == 43;
    if (magic != 42 && !big)
        return streams;
    const int word = big ? 8 : 4;
    const int countWidth = big ? 8 : 2;
    const int entrySize = big ? 20 : 12;
    uint64_t directory = number(big ? 8 : 4, word);
    for (int n = 0; ok && directory > 0 && directory < size && n < 64; ++n) {
        const uint64_t entries = number(directory, countWidth);
        if (!ok || entries > 4096)
            break;
        uint64_t compression = 1;
        std::vector<uint64_t> offsets;
        std::vector<uint64_t> counts;
        for (uint64_t i = 0; ok && i < entries; ++i) {
            const uint64_t entry = directory + countWidth + i * entrySize;
            const uint64_t tag = number(entry, 2);
            const uint64_t type = number(entry + 2, 2);
            const uint64_t count = number(entry + 4, word);
            const int typeSize = type == 3 ? 2 : type == 4 ? 4 : type == 16 ? 8 : 0;
            if (!ok || typeSize == 0 || count > 65536)
                continue;
            const uint64_t at = count * typeSize <= uint64_t(word) ? entry + 4 + word : number(entry + 4 + word, word);
            std::vector<uint64_t> values;
            for (uint64_t c = 0; ok && c < count; ++c)
                values.push_back(number(at + c * typeSize, typeSize));
            if (tag == 259 && !values.empty())
                compression = values[0];
            else if (tag == 273 || tag == 324)
                offsets = values;
            else if (tag == 279 || tag == 325)
                counts = values;
        }
        if (!ok)
            break;
        directory = number(directory + countWidth + entries * entrySize, word);
        if (compression != 6 && compression != 7)
            continue;
        for (size_t i = 0; i < std::min(offsets.size(), counts.size()); ++i) {
            if (offsets[i] < size && counts[i] > 0)
                streams.emplace_back(size_t(offsets[i]), size_t(std::min<uint64_t>(counts[i], size - offsets[i])));
        }
    }
    return streams;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const PictureCheck::Verdict fromBytes = PictureCheck::verdict(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    if (PictureCheck::verdict(buffer) != fromBytes || buffer.pos() != 0)
        std::abort();
    const DecoderModel decoder(data, size);
    const bool withinBounds
        = decoder.scans <= PictureCheck::maxJpegScans && decoder.wholeFrameBytes <= PictureCheck::maxCoefficientBytes;
    // Whatever the check admits, the decoder reads within the bounds.
    if (fromBytes == PictureCheck::Verdict::admitted && !withinBounds)
        std::abort();
    // Each JPEG stream of an admitted TIFF, too.
    if (fromBytes == PictureCheck::Verdict::admitted) {
        for (const auto& [offset, length] : tiffJpegStreams(data, size)) {
            const DecoderModel strip(data + offset, length);
            if (strip.scans > PictureCheck::maxJpegScans || strip.wholeFrameBytes > PictureCheck::maxCoefficientBytes)
                std::abort();
        }
    }
    // And a file the decoder reads cleanly within the bounds is refused as oversized only for a reason of size.
    if (fromBytes == PictureCheck::Verdict::oversized && !decoder.error && withinBounds && size >= 2 && data[0] == 0xFF
        && data[1] == 0xD8)
        std::abort();
    return 0;
}

#pragma once

#include <QByteArrayView>
#include <QIODevice>

namespace velmo {

// The cheap structural check every picture from outside passes before a decoder sees it. A PNG's chunks must
// each lie within the bytes present and its ancillary chunks stay under a cap, so that no decoder reserves
// memory for a length the file merely claims. A JPEG's markers are found as its decoder finds them, stray bytes
// and all; it may hold at most maxJpegScans scans, and a frame decoded in several passes at most
// maxCoefficientBytes of coefficients, so that no decoder spends minutes or hundreds of megabytes on a small
// file; the JPEG strips and tiles of a TIFF are each held to the same walk. A BMP's bytes must hold the pixels its
// header claims. Other formats go on to their decoders' allocation limits. Stateless; any thread.
class PictureCheck {
public:
    enum class Verdict {
        admitted, // neither PNG, JPEG, BMP nor TIFF, or one whose structure is sound
        truncated, // a chunk (or its head) claims more bytes than there are, a BMP's pixels more than it holds
        oversized, // an ancillary chunk above maxAncillaryChunk, a length above 2^31 - 1, too many JPEG scans,
                   // or a JPEG frame decoded in several passes above maxCoefficientBytes (in a TIFF's strip too)
        malformed, // a chunk type that is not four letters, a JPEG segment shorter than its length field, a
                   // marker or frame the JPEG decoder refuses, a scan before the frame, a TIFF's JPEG strip that
                   // is not a stream of its own or shares bytes with another
    };

    // Largest ancillary chunk (text, colour profile, suggested palette, ...) a PNG may hold: libpng's own
    // default for the chunks it buffers whole. Animation frame data (fdAT) is bounded by the bytes present only.
    static constexpr quint32 maxAncillaryChunk = 8'000'000;
    // Progressive pictures have some ten scans; each further one is decoded over the whole picture again.
    static constexpr int maxJpegScans = 100;
    // A progressive picture's coefficients stay in memory while it decodes, as do those of a sequential one whose
    // components come in separate scans: two bytes each, six bytes a pixel at full colour resolution. The cap
    // admits 40 megapixels of that.
    static constexpr qint64 maxCoefficientBytes = 240'000'000;

    static Verdict verdict(QByteArrayView bytes);
    // The device's bytes from its current position to its end; the position is kept. A sequential device
    // cannot be looked ahead in: its PNG, JPEG or BMP is refused.
    static Verdict verdict(QIODevice& device);

    static bool admits(QByteArrayView bytes) { return verdict(bytes) == Verdict::admitted; }
    static bool admits(QIODevice& device) { return verdict(device) == Verdict::admitted; }
};

} // namespace velmo

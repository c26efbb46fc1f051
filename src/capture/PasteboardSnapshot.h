#pragma once

#include "capture/ClipboardReadError.h"
#include "model/ClipboardPayload.h"

#include <QSet>
#include <optional>
#include <tl/expected.hpp>

namespace velmo {

class PasteboardContents;

// Turns what is on the pasteboard at one moment into a payload: which copies are not read at all, how
// much is read, which types are kept in which order and which texts are derived. Stateless; runs on the
// capture reader's thread.
namespace PasteboardSnapshot {
    inline constexpr qsizetype maxItems = 100;

    // None when nothing is to be captured (no items, a marker type, an excluded source, a read that was told to
    // stop). A type the owner did not hand over in time is left out; an owner that handed over nothing in time is
    // the notHandedOver error.
    tl::expected<std::optional<ClipboardPayload>, ClipboardReadError> take(
        PasteboardContents& board, const QString& sourceID, const QSet<QString>& excluded);
    // Decodes a UTF-16 text representation (byte-order mark honoured, little-endian without one); none when
    // the bytes are not valid UTF-16.
    std::optional<QString> utf16Text(const Representation& representation);
    // The picture for an image file the program cannot open, from a flattened rich-text copy of it.
    std::optional<Representation> privateFilePicture(
        const ClipboardPayload::Item& representations, PasteboardContents& board, int item);
} // namespace PasteboardSnapshot

} // namespace velmo

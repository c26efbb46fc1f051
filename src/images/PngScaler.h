#pragma once

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <optional>

namespace velmo {

// Decodes a PNG at a reduced size a band of rows at a time: each row is added into the output row it falls
// in (an area average, alpha weighted), so memory holds one source row and the small result, never the whole
// picture. Of an interlaced picture (its rows arrive in seven passes) only the first pass, an eighth of its
// width and height, is read, for results no larger than that; larger ones are refused. Stateless; any thread.
class PngScaler {
public:
    // The picture scaled to `size` (at most its own size), or none when the bytes are not a PNG this reader
    // takes (damaged, or interlaced and asked for more than its first pass) — the caller then decodes it
    // another way.
    // The device is read from its current position.
    static std::optional<QImage> read(QIODevice& device, QSize size);
    // Whether the device's next bytes are a PNG signature (peeked, not consumed).
    static bool isPng(QIODevice& device);
};

} // namespace velmo

#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

namespace velmo {

// Draws the first page of a PDF document held in memory, scaled to fit a square box. Called on worker
// threads, from several at once.
class PdfRenderer {
public:
    virtual ~PdfRenderer() = default;
    // The first page, its longer side `pixelSide` pixels; none for a damaged, locked or empty document.
    virtual std::optional<QImage> firstPage(const QByteArray& document, int pixelSide) = 0;
};

} // namespace velmo

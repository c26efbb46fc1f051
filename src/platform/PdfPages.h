#pragma once

#include <QFuture>
#include <QImage>
#include <QString>
#include <optional>

namespace velmo {

// Draws the first page of a PDF file without the caller (or any thread of its) waiting on the drawing, which
// may be slow or hostile. GUI thread.
class PdfPages {
public:
    virtual ~PdfPages() = default;
    // The first page, fitted to `pixelSide` × `pixelSide`; none for a damaged, locked, empty or oversized
    // document, or one whose drawing overran its limits.
    virtual QFuture<std::optional<QImage>> firstPage(const QString& path, int pixelSide) = 0;
};

} // namespace velmo

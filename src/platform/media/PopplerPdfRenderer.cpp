/*
 * Renders the first page of a PDF held in memory so that its longer side comes to about pixelSide
 * pixels.
 */
#include "platform/media/PopplerPdfRenderer.h"

#include <algorithm>
#include <memory>
#include <poppler-qt6.h>

namespace velmo {

std::optional<QImage> PopplerPdfRenderer::firstPage(const QByteArray& bytes, int pixelSide)
{
    if (bytes.isEmpty() || pixelSide < 1)
        return std::nullopt;
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    // A document that needs a password loads but stays locked, and its pages cannot be drawn.
    if (!document || document->isLocked() || document->numPages() < 1)
        return std::nullopt;
    std::unique_ptr<Poppler::Page> page = document->page(0);
    if (!page)
        return std::nullopt;
    const QSizeF points = page->pageSizeF();
    const double longest = std::max(points.width(), points.height());
    if (longest <= 0)
        return std::nullopt;
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    // A point is 1/72 inch: an A4 page 842 points high, asked for at 256 pixels, is drawn at about
    // 21.9 dpi.
    const double dpi = std::clamp(72.0 * pixelSide / longest, 1.0, 600.0);
    QImage image = page->renderToImage(dpi, dpi);
    if (image.isNull())
        return std::nullopt;
    // Rounding or the lower limit of 1 dpi can leave the image too large; a smaller one is not
    // enlarged.
    if (image.width() > pixelSide || image.height() > pixelSide)
        image = image.scaled(pixelSide, pixelSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace velmo

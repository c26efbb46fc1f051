#pragma once

#include "platform/PdfRenderer.h"

namespace velmo {

// First pages through Poppler's Qt binding, antialiased. Each call reads its own document, so calls on
// several worker threads do not meet. Any thread.
class PopplerPdfRenderer final : public PdfRenderer {
public:
    std::optional<QImage> firstPage(const QByteArray& document, int pixelSide) override;
};

} // namespace velmo

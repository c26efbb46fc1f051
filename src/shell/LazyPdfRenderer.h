#pragma once

#include "platform/PdfRenderer.h"

#include <QStringList>
#include <memory>
#include <mutex>

namespace velmo {

// The PDF renderer, loaded from its module the first time a PDF's first page is wanted, so that the PDF
// libraries stay out of the start-up. Without the module PDFs have no picture. Any thread: the first caller
// loads the module, the others wait for it.
class LazyPdfRenderer final : public PdfRenderer {
public:
    // `modulePaths`: where the module may be, in order.
    explicit LazyPdfRenderer(QStringList modulePaths);
    ~LazyPdfRenderer() override;

    std::optional<QImage> firstPage(const QByteArray& document, int pixelSide) override;

    bool isLoaded() const;

private:
    PdfRenderer* renderer();

    QStringList m_paths;
    mutable std::mutex m_lock;
    std::unique_ptr<PdfRenderer> m_renderer;
    bool m_tried = false;
};

} // namespace velmo

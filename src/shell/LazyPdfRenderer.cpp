/*
 * Forwards first-page requests to a renderer created from a module on first use. renderer() does
 * the one load attempt under m_lock, and the drawing itself happens after the lock is released, so
 * calls from several threads can overlap in the loaded renderer.
 */
#include "shell/LazyPdfRenderer.h"

#include "shell/MediaModule.h"

namespace velmo {

namespace {
    using CreatePdfRenderer = PdfRenderer* (*)();
} // namespace

LazyPdfRenderer::LazyPdfRenderer(QStringList modulePaths)
    : m_paths(std::move(modulePaths))
{
}

LazyPdfRenderer::~LazyPdfRenderer() = default;

PdfRenderer* LazyPdfRenderer::renderer()
{
    const std::lock_guard guard(m_lock);
    if (!m_tried) {
        // Marks the attempt whatever its outcome: after a failure, later calls get null without
        // searching again.
        m_tried = true;
        if (const auto create
            = reinterpret_cast<CreatePdfRenderer>(MediaModule::resolve(m_paths, "velmo_create_pdf_renderer")))
            m_renderer.reset(create());
    }
    return m_renderer.get();
}

std::optional<QImage> LazyPdfRenderer::firstPage(const QByteArray& document, int pixelSide)
{
    // Once made, the renderer is never replaced: it is used outside the lock.
    PdfRenderer* pages = renderer();
    return pages ? pages->firstPage(document, pixelSide) : std::nullopt;
}

bool LazyPdfRenderer::isLoaded() const
{
    // The lock is needed because another thread may be setting the pointer; this can wait for a
    // load but does not start one.
    const std::lock_guard guard(m_lock);
    return m_renderer != nullptr;
}

} // namespace velmo

// The PDF renderer in a module of its own: Poppler and the libraries it brings (colour management, JPEG 2000,
// TIFF, NSS, ...) are loaded with it, on the first PDF first page, and not when the program starts.
#include "platform/media/PopplerPdfRenderer.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT velmo::PdfRenderer* velmo_create_pdf_renderer() { return new velmo::PopplerPdfRenderer(); }

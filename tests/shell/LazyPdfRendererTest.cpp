// The PDF renderer comes from its module on first use; without the module PDFs have no picture.
#include "shell/LazyPdfRenderer.h"
#include "shell/MediaModule.h"

#include "support/TempDir.h"

#include <QBuffer>
#include <QFuture>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QtConcurrent>
#include <gtest/gtest.h>

using namespace velmo;
using velmo::test::TempDir;

namespace {

QByteArray landscapePdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, writer.width(), writer.height()), QColor(20, 40, 200));
    painter.end();
    return bytes;
}

TEST(LazyPdfRendererTest, LoadsItsModuleOnFirstUseFromAnyThreadAndDrawsNothingWithoutIt)
{
    const QByteArray pdf = landscapePdf();
    TempDir empty;
    LazyPdfRenderer missing({ empty.filePath(QString::fromLatin1(MediaModule::pdfFileName)) });
    EXPECT_FALSE(missing.firstPage(pdf, 300));
    EXPECT_FALSE(missing.isLoaded());

    LazyPdfRenderer pages(MediaModule::defaultPaths(QStringLiteral(VELMO_BINARY_DIR "/bin"), MediaModule::pdfFileName));
    EXPECT_FALSE(pages.isLoaded()); // nothing loaded until a page is wanted
    // Several worker threads ask at once, as the thumbnails of a file group do: the module loads once.
    QList<QFuture<std::optional<QImage>>> answers;
    for (int i = 0; i < 4; ++i)
        answers.append(QtConcurrent::run([&pages, &pdf]() { return pages.firstPage(pdf, 300); }));
    for (auto& answer : answers) {
        const std::optional<QImage> page = answer.result();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->width(), 300);
        EXPECT_LT(page->height(), page->width());
        const QColor middle = page->pixelColor(page->width() / 2, page->height() / 2);
        EXPECT_NEAR(middle.blue(), 200, 4);
        EXPECT_NEAR(middle.red(), 20, 4);
    }
    EXPECT_TRUE(pages.isLoaded());
    EXPECT_FALSE(pages.firstPage(QByteArray("not a pdf"), 300));
}

} // namespace

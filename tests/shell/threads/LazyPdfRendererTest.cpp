// The PDF renderer comes from its module on first use; without the module PDFs have no picture.
#include "shell/LazyPdfRenderer.h"
#include "shell/MediaModule.h"

#include "support/TempDir.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <array>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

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
    std::array<std::optional<QImage>, 4> answers;
    std::vector<std::thread> askers;
    for (std::size_t i = 0; i < answers.size(); ++i)
        askers.emplace_back([&pages, &pdf, &answers, i] { answers[i] = pages.firstPage(pdf, 300); });
    for (std::thread& asker : askers)
        asker.join();
    for (const std::optional<QImage>& page : answers) {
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

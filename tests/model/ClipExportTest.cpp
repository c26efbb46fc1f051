/*
 * Checks the steps that turn a clipboard payload into a saved file. source() chooses either bytes
 * from the payload or a file it points at, and fileExtension() and needsPNG() read the saved
 * format from that choice. baseName() proposes a name from the payload and its time, and
 * uniquePath() cleans a name and numbers it until neither the caller's set nor the existence check
 * claims it.
 */
#include "model/ClipExport.h"

#include "support/TempDir.h"
#include "support/TestPayloads.h"

#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;
using namespace velmo::ClipExport;

TEST(ClipExport, Source)
{
    // A null source means the payload offers nothing to export. The extension is then left
    // unchecked, and needsPNG is compared only where the source is a DataSource.
    struct Case {
        const char* name;
        ClipboardPayload payload;
        std::optional<Source> source;
        QString extension;
        bool needsPNG;
    };
    // The type decides, not the position: the PNG in the second item beats the TIFF in the first.
    // TIFF is the one type here that must be converted, so its extension is png although its
    // source type stays public.tiff. One picture file gives a source, while two picture files or a
    // PDF give none. A file's extension comes out in lower case, so Beach.JPG gives jpg.
    const Case cases[] = {
        { "png beats tiff", ClipboardPayload({ { rep("public.tiff", "T") }, { rep("public.png", "P") } }),
            DataSource { "P", QStringLiteral("public.png") }, QStringLiteral("png"), false },
        { "tiff alone saves as png", ClipboardPayload({ { rep("public.tiff", "T") } }),
            DataSource { "T", QStringLiteral("public.tiff") }, QStringLiteral("png"), true },
        { "movie beats picture", ClipboardPayload({ { rep("public.png", "P"), rep("public.mpeg-4", "M") } }),
            DataSource { "M", QStringLiteral("public.mpeg-4") }, QStringLiteral("mp4"), false },
        { "webp beats tiff", ClipboardPayload({ { rep("public.tiff", "T"), rep("org.webmproject.webp", "W") } }),
            DataSource { "W", QStringLiteral("org.webmproject.webp") }, QStringLiteral("webp"), false },
        { "gif beats webp", ClipboardPayload({ { rep("org.webmproject.webp", "W"), rep("com.compuserve.gif", "G") } }),
            DataSource { "G", QStringLiteral("com.compuserve.gif") }, QStringLiteral("gif"), false },
        { "jpeg", ClipboardPayload({ { rep("public.jpeg", "J") } }), DataSource { "J", QStringLiteral("public.jpeg") },
            QStringLiteral("jpeg"), false },
        { "picture file", ClipboardPayload({ { rep("public.file-url", "file:///home/ann/Beach.JPG") } }),
            FileSource { QUrl(QStringLiteral("file:///home/ann/Beach.JPG")) }, QStringLiteral("jpg"), false },
        { "two picture files",
            ClipboardPayload(
                { { rep("public.file-url", "file:///a/1.png") }, { rep("public.file-url", "file:///a/2.png") } }),
            std::nullopt, QString(), false },
        { "pdf file", ClipboardPayload({ { rep("public.file-url", "file:///a/doc.pdf") } }), std::nullopt, QString(),
            false },
        { "text", ClipboardPayload({ { rep("public.utf8-plain-text", "hi") } }), std::nullopt, QString(), false },
    };
    for (const auto& c : cases) {
        const auto source = ClipExport::source(c.payload);
        EXPECT_EQ(source, c.source) << c.name;
        // Both sides must hold a value before the source is read. A mismatch has already been
        // reported by the line above, and the loop goes on with the next row.
        if (source && c.source) {
            EXPECT_EQ(fileExtension(*source), c.extension) << c.name;
            if (const auto* data = std::get_if<DataSource>(&*source)) {
                EXPECT_EQ(needsPNG(data->type), c.needsPNG) << c.name;
            }
        }
    }
    // An unknown type gets the png extension but asks for no conversion, so one answer cannot be
    // worked out from the other.
    EXPECT_FALSE(needsPNG(QStringLiteral("com.example.unknown")));
    EXPECT_EQ(fileExtension(DataSource { "x", QStringLiteral("com.example.unknown") }), QStringLiteral("png"));
}

TEST(ClipExport, BaseName)
{
    // Built in the machine's own zone, so 14.07.09 is expected whether the time is printed as
    // given or after a change to local time.
    const QDateTime created(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone::systemTimeZone());
    EXPECT_EQ(baseName(ClipboardPayload({ { rep("public.png", "P") } }), created),
        QStringLiteral("Image 2024-03-05 at 14.07.09"));
    EXPECT_EQ(baseName(ClipboardPayload({ { rep("com.apple.quicktime-movie", "M") } }), created),
        QStringLiteral("Video 2024-03-05 at 14.07.09"));
    // The name is percent-decoded and loses its last suffix only; in the next case the .exe stays
    // and the .png goes.
    EXPECT_EQ(baseName(ClipboardPayload({ { rep("public.file-url", "file:///home/ann/My%20Trip.mov") } }), created),
        QStringLiteral("My Trip"));
    // A copied file's name loses what would make it show other than it is, or read as an option.
    EXPECT_EQ(
        baseName(ClipboardPayload({ { rep("public.file-url", "file:///tmp/invoice%E2%80%AEfdp.exe.png") } }), created),
        QStringLiteral("invoicefdp.exe"));
    EXPECT_EQ(baseName(ClipboardPayload({ { rep("public.file-url", "file:///tmp/--help.mov") } }), created),
        QStringLiteral("help"));
    // The name decodes to a right-to-left mark and a hyphen. Nothing is left once both are
    // removed, so the dated name steps in.
    EXPECT_EQ(baseName(ClipboardPayload({ { rep("public.file-url", "file:///tmp/%E2%80%8F-.png") } }), created),
        QStringLiteral("Image 2024-03-05 at 14.07.09"));
    EXPECT_EQ(fileExtension(Source(FileSource { QUrl(QStringLiteral("file:///tmp/a.%E2%80%AEgnp")) })),
        QStringLiteral("gnp"));
}

TEST(ClipExport, UniquePathOnAFolder)
{
    test::TempDir dir;
    auto exists = [](const QString& path) { return QFile::exists(path); };
    // ASSERT_TRUE returns from this lambda only, not from the test, so a failed open is reported
    // and the test runs on. The file is closed when f goes out of scope.
    auto touch = [&](const char* name) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    const QString base = QStringLiteral("Image 2024-03-05 at 14.07.09");

    EXPECT_EQ(uniquePath(dir.path(), base, QStringLiteral("png"), {}, exists),
        dir.filePath(QStringLiteral("Image 2024-03-05 at 14.07.09.png")));
    // With the plain name now on disk, numbering starts at 2 and goes before the extension.
    touch("Image 2024-03-05 at 14.07.09.png");
    EXPECT_EQ(uniquePath(dir.path(), base, QStringLiteral("png"), {}, exists),
        dir.filePath(QStringLiteral("Image 2024-03-05 at 14.07.09 2.png")));
    // Names already given out in the same save clash without regard to case, before the disk is asked.
    const QSet<QString> taken { QStringLiteral("image 2024-03-05 at 14.07.09 2.png") };
    // The plain name is on disk and number 2 is in the set, though with a small "i", so the first
    // free name is number 3.
    EXPECT_EQ(uniquePath(dir.path(), base, QStringLiteral("png"), taken, exists),
        dir.filePath(QStringLiteral("Image 2024-03-05 at 14.07.09 3.png")));

    // A colon becomes a full stop and a slash becomes a hyphen, so the result is a single file
    // name and not a path.
    EXPECT_EQ(uniquePath(dir.path(), QStringLiteral("Notes: week 1/2"), QStringLiteral("png"), {}, exists),
        dir.filePath(QStringLiteral("Notes. week 1-2.png")));
    // An empty extension adds no trailing dot.
    EXPECT_EQ(uniquePath(dir.path(), QStringLiteral("README"), QString(), {}, exists),
        dir.filePath(QStringLiteral("README")));
    // Bidi, zero-width and control characters and a leading "-" never reach a saved name.
    EXPECT_EQ(uniquePath(dir.path(), QStringLiteral("-rf \u202Eevil\u200B\u2066x\u0007"), QStringLiteral("p\u202Eng"),
                  {}, exists),
        dir.filePath(QStringLiteral("rf evilx.png")));
    // The slash does not survive as a leading hyphen either, so both rules hold together.
    EXPECT_EQ(uniquePath(dir.path(), QStringLiteral("/etc"), QStringLiteral("png"), {}, exists),
        dir.filePath(QStringLiteral("etc.png")));
    // A base name cannot climb out of the chosen folder.
    EXPECT_EQ(uniquePath(dir.path(), QStringLiteral("../../etc/passwd"), QString(), {}, exists),
        dir.filePath(QStringLiteral("..-..-etc-passwd")));
}

/*
 * Tries the two ways a screenshot is recognised, by file name alone and by the Software text
 * inside a PNG, and then how a folder bookmark finds its folder again. The name cases call a
 * static function on plain strings, while the PNG cases save real images to a temporary folder and
 * give their paths to a detector. The bookmark case is one sequence on one folder (made, found,
 * renamed, deleted), so its steps must stay in this order.
 */
#include "platform/freedesktop/LinuxScreenshotDetector.h"
#include "platform/freedesktop/LinuxFolderBookmark.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace velmo;

namespace {

TEST(LinuxScreenshotDetectorTest, knowsTheDefaultNamesOfTheCommonTools)
{
    struct Case {
        const char* name;
        bool screenshot;
    };
    // The false rows mark the limits of the match: "Screenshot.png" has no time after the word,
    // and a lower-case first letter or a leading "My " is enough to be refused.
    const Case cases[] = {
        { "Screenshot from 2024-05-01 12-34-56.png", true }, // GNOME Screenshot, GNOME Shell
        { "Screenshot From 2024-05-01 12-34-56.png", true },
        { "Screenshot from 2024-05-01 12-34-56 (2).png", true },
        { "Screenshot at 2024-05-01 12-34-56.png", true }, // MATE
        { "Screenshot_20240501_123456.png", true }, // Spectacle
        { "Screenshot_2024-05-01_12-34-56.jpg", true }, // Xfce4-screenshooter
        { "2024-05-01_12-34.png", true }, // Flameshot
        { "2024-05-01_12-34_1.png", true },
        { "2024-05-01-123456_1920x1080_scrot.png", true }, // scrot
        { "ksnip_20240501-123456.png", true }, // ksnip
        { "Selection_001.png", true }, // Shutter
        { "Deepin Screenshot_select area_20240501123456.png", true },
        { "20240501_12h34m56s_grim.png", true }, // grim
        { "holiday.png", false },
        { "Screenshot.png", false },
        { "screenshot from 2024-05-01 12-34-56.png", false },
        { "My Screenshot from 2024-05-01 12-34-56.png", false },
        { "IMG_20240501_123456.jpg", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinuxScreenshotDetector::hasScreenshotName(QString::fromUtf8(c.name)), c.screenshot) << c.name;
}

TEST(LinuxScreenshotDetectorTest, readsTheSoftwareTextOfRealPngFiles)
{
    test::TempDir temp;
    LinuxScreenshotDetector detector;
    struct Case {
        const char* software;
        bool screenshot;
    };
    const Case cases[] = {
        { "gnome-screenshot", true }, { "Spectacle 24.02", true }, { "ksnip 1.10", true }, { "maim", true },
        { "GIMP 2.10.34", false }, { "", false }, { "Flameshot ✓", true }, // non-Latin-1 text goes into iTXt
    };
    int n = 0;
    for (const Case& c : cases) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        // With an empty name no text is set, so the file has no Software entry at all rather than
        // an empty one.
        if (*c.software)
            image.setText(QStringLiteral("Software"), QString::fromUtf8(c.software));
        // Names such as image0.png fit none of the tools' patterns, so a true result has to come
        // from the text in the file.
        const QString path = temp.filePath(QStringLiteral("image%1.png").arg(n++));
        ASSERT_TRUE(image.save(path, "PNG"));
        EXPECT_EQ(detector.isScreenshot(path), c.screenshot) << c.software;
    }

    // Truncated and hostile chunk lengths end the walk instead of reading past the data.
    QByteArray hostile("\x89PNG\r\n\x1a\n\xff\xff\xff\xfftEXtSoftware", 24);
    // The length field claims 0xffffffff bytes, about 4 GiB, while only the 8 letters of the
    // keyword follow the chunk type.
    EXPECT_FALSE(LinuxScreenshotDetector::pngSoftware(hostile));
    // Here the data stops inside the chunk type: the length says 16, but two of the four letters
    // are all that is left. The size 14 is passed because the literal holds zero bytes.
    EXPECT_FALSE(LinuxScreenshotDetector::pngSoftware(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x10tE", 14)));
}

TEST(LinuxFolderBookmarkTest, findsTheFolderAtItsPathOrRenamedBesideIt)
{
    test::TempDir temp;
    LinuxFolderBookmark bookmarks;
    const QString folder = temp.filePath(QStringLiteral("Shots"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto bookmark = bookmarks.make(folder);
    ASSERT_TRUE(bookmark);

    auto resolved = bookmarks.resolve(*bookmark);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, folder);
    EXPECT_FALSE(resolved->stale);

    // A rename within one file system keeps the device and inode numbers, so the same bookmark can
    // still be matched to the folder. The stale flag tells the caller that the stored path no
    // longer leads there.
    const QString renamed = temp.filePath(QStringLiteral("Screens"));
    ASSERT_TRUE(QDir().rename(folder, renamed));
    resolved = bookmarks.resolve(*bookmark);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, renamed);
    EXPECT_TRUE(resolved->stale);

    ASSERT_TRUE(QDir(renamed).removeRecursively());
    EXPECT_FALSE(bookmarks.resolve(*bookmark));
    EXPECT_FALSE(bookmarks.make(renamed));
    EXPECT_FALSE(bookmarks.make(QStringLiteral("relative/folder")));

    // Refused in turn: no data, an array in place of an object, another version, a device that is
    // not a number and a relative path.
    const QByteArray malformed[] = { QByteArray(), QByteArray("[]"), QByteArray("{\"version\":2}"),
        QByteArray(R"({"version":1,"path":"/tmp","device":"x","inode":"1"})"),
        QByteArray(R"({"version":1,"path":"../tmp","device":"1","inode":"1"})") };
    for (const QByteArray& bad : malformed)
        EXPECT_FALSE(bookmarks.resolve(bad)) << bad.constData();
}

} // namespace

/*
 * Checks how desktop entry files are looked up by ID and listed from a folder, using real files
 * written under a temporary directory. Each test builds on the folders made in SetUp, writes the
 * entries it needs, then passes the apps folder to the static functions of DesktopFiles. One test
 * covers the ID rule alone, one the path an ID leads to, and one the file contents that are
 * accepted.
 */
#include "platform/DesktopFiles.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

    class DesktopFilesTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // QFile creates no missing folders, so both directories must exist before write() is
            // called.
            QDir().mkpath(m_dir.filePath(QStringLiteral("apps/vendor")));
            QDir().mkpath(m_dir.filePath(QStringLiteral("secret")));
        }
        QString apps() const { return m_dir.filePath(QStringLiteral("apps")); }
        void write(const QString& path, const QByteArray& bytes)
        {
            QFile file(m_dir.filePath(path));
            // A failed open leaves only this helper, since a fatal assertion returns from the
            // function it stands in; the calling test runs on.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }

        TempDir m_dir;
    };

    TEST_F(DesktopFilesTest, OnlyPlainIDsNameAFile)
    {
        const struct {
            const char* id;
            bool valid;
        } cases[] = {
            { "org.keepassxc.KeePassXC", true },
            { "firefox", true },
            { "vendor-app_2", true },
            { "...", false },
            { "foo.", false },
            { ".foo", false },
            { "a..b", false },
            { "app\n", false },
            { "", false },
            { ".", false },
            { "..", false },
            { "../secret/app", false },
            { "/etc/passwd", false },
            { "a b", false },
            { "a\tb", false },
            { "caf\u00e9", false },
            { "a\u2215b", false },
            { "x\n", false },
        };
        for (const auto& c : cases)
            EXPECT_EQ(DesktopFiles::isValidID(QString::fromUtf8(c.id)), c.valid) << c.id;
        // The length limit is inclusive: 255 characters pass and 256 do not.
        EXPECT_TRUE(DesktopFiles::isValidID(QString(255, QLatin1Char('a'))));
        EXPECT_FALSE(DesktopFiles::isValidID(QString(256, QLatin1Char('a'))));
    }

    // An identity from a window or a stored rule never leads the lookup out of the applications folders.
    TEST_F(DesktopFilesTest, ALookupNeverBuildsAPathFromAnOddID)
    {
        // This file really exists, so the refusals below come from the form of the ID and not from
        // a missing target.
        write(QStringLiteral("secret/app.desktop"), "[Desktop Entry]\nType=Application\nName=Secret\n");
        write(QStringLiteral("apps/vendor/app.desktop"), "[Desktop Entry]\nType=Application\nName=Vendor\n");
        EXPECT_FALSE(DesktopFiles::find({ apps() }, QStringLiteral("../secret/app")));
        EXPECT_FALSE(DesktopFiles::find({ apps() }, m_dir.filePath(QStringLiteral("secret/app"))));
        EXPECT_FALSE(DesktopFiles::find({ apps() }, QStringLiteral("vendor/app")));
        // A dash can stand for a folder level: vendor-app finds apps/vendor/app.desktop, while the
        // same path spelled with a slash is refused.
        const auto vendor = DesktopFiles::find({ apps() }, QStringLiteral("vendor-app"));
        ASSERT_TRUE(vendor);
        EXPECT_EQ(vendor->name, QStringLiteral("Vendor"));
    }

    TEST_F(DesktopFilesTest, EntriesThatAreNotSmallUtf8TextAreSkipped)
    {
        QByteArray huge = "[Desktop Entry]\nType=Application\nName=Huge\n";
        // The padding is one long comment after a well-formed entry, which leaves the size of over
        // 10 MiB as the reason to skip it.
        huge.append(QByteArray(10 * 1024 * 1024, '#'));
        write(QStringLiteral("apps/huge.desktop"), huge);
        // The explicit length of 26 keeps the bytes after the NUL; without it the array would end
        // at "Name=N".
        write(QStringLiteral("apps/nul.desktop"), QByteArray("[Desktop Entry]\nName=N\0ul\n", 26));
        // A lone 0xE9 followed by a newline is an incomplete UTF-8 sequence.
        write(QStringLiteral("apps/latin.desktop"), "[Desktop Entry]\nName=Caf\xe9\n");
        write(QStringLiteral("apps/good.desktop"),
            "[Desktop Entry]\nType=Application\nName=Good \xe2\x9c\x93\nNoDisplay=true\nExec=/bin/false %U\n");
        for (const char* id : { "huge", "nul", "latin" })
            EXPECT_FALSE(DesktopFiles::find({ apps() }, QString::fromLatin1(id))) << id;
        const auto all = DesktopFiles::readAll({ apps() });
        // Must stop the test on a wrong count, because the lines below index the first element.
        ASSERT_EQ(all.size(), 1);
        EXPECT_EQ(all[0].id, QStringLiteral("good"));
        EXPECT_EQ(all[0].name, QStringLiteral("Good \u2713"));
        EXPECT_EQ(all[0].type, QStringLiteral("Application"));
        // NoDisplay is reported as a flag; it does not drop the entry from the list.
        EXPECT_TRUE(all[0].noDisplay);
        // "/bin/false %U" is reduced to the program's file name, without folder or arguments.
        EXPECT_EQ(all[0].executable, QStringLiteral("false"));
    }

} // namespace
} // namespace velmo::test

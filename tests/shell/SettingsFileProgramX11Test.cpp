// The built program's settings file on a full disk: a start that stores a setting (here the looks a first start of
// this version brings in) while no file may grow keeps the settings file byte for byte, leaves no temporary file
// beside it, and says so; the next start with room reads every setting back. The full disk is a file-size limit the
// program inherits (writes past it fail as they fail at ENOSPC); the settings file is small, as most are, so that
// its bytes would wait in a buffer until the temporary file is committed.
#include "support/FileSizeLimit.h"
#include "support/ProgramTest.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

using SettingsFileProgramX11Test = ProgramTest;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Below the size of the settings file the start writes: its write fails part-way, as on a full disk.
constexpr rlim_t kFileLimit = 64;

TEST_F(SettingsFileProgramX11Test, AStartOnAFullDiskKeepsTheSettingsFileByteForByte)
{
    // A first start makes the history; then the settings from before the looks this version brings in, so that the
    // next start stores them.
    program.usualSettings();
    program.keepLook(QStringLiteral("light"));
    ASSERT_TRUE(program.launch());
    ASSERT_TRUE(program.quit());
    const QString settings = program.configFolder() + QStringLiteral("/settings.json");
    const QByteArray stored = "{\n    \"captureEnabled\": true,\n    \"onboardingVersion\": 1\n}\n";
    ASSERT_TRUE(writeFile(settings, stored));

    QProcess* velmo = program.start(ProgramLaunch().inChild([] { FileSizeLimit::childSetup(kFileLimit); }));
    ASSERT_TRUE(velmo);
    EXPECT_TRUE(program.waitForLog(QStringLiteral("a setting could not be stored")));
    // The history cannot grow either: the start goes on until it says so (or runs, where it needs no room).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QString log = program.log(velmo);
            return log.contains(QStringLiteral("launched; hot key"))
                || log.contains(QStringLiteral("the history cannot be opened"));
        },
        20000))
        << program.logText(velmo);
    program.stop();
    EXPECT_TRUE(fileBytes(settings) == stored) << "the settings file changed: " << fileBytes(settings).constData();
    EXPECT_EQ(QDir(program.configFolder()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("settings.json") });

    // With room again the same start stores the looks, and every setting stays.
    ASSERT_TRUE(program.launch());
    ASSERT_TRUE(program.quit());
    const JsonSettingsStore after(program.configFolder());
    EXPECT_EQ(after.boolValue(QStringLiteral("captureEnabled")), true);
    EXPECT_EQ(after.numberValue(QStringLiteral("onboardingVersion")), 1.0);
    EXPECT_EQ(after.numberValue(QStringLiteral("midnightDesignVersion")), 2.0);
}

} // namespace

#include "platform/media/QtSoundPlayer.h"

#include "support/TempDir.h"

#include <QDataStream>
#include <QFile>
#include <QSoundEffect>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace velmo;

namespace {
// A short silent 16-bit mono PCM WAV file.
void writeWav(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 samples = 800;
    const quint32 dataBytes = samples * 2;
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (quint32 i = 0; i < samples; ++i)
        out << qint16(0);
}
} // namespace

TEST(QtSoundPlayerTest, PlaysOnlyNamedWavFilesOfItsFolders)
{
    test::TempDir first;
    test::TempDir second;
    writeWav(first.filePath(QStringLiteral("Pop.wav")));
    writeWav(second.filePath(QStringLiteral("Glass.wav")));
    writeWav(second.filePath(QStringLiteral("Pop.wav")));
    QtSoundPlayer player({ first.path(), second.path() });
    EXPECT_EQ(player.soundNames(), (QStringList { QStringLiteral("Glass"), QStringLiteral("Pop") }));
    EXPECT_TRUE(player.play(QStringLiteral("Pop"), 0.45f));
    EXPECT_TRUE(player.play(QStringLiteral("Pop"), 2.0f)); // restarts; the volume is clamped
    EXPECT_TRUE(player.play(QStringLiteral("Glass"), 0.0f));
    for (const char* name : { "Missing", "", "../Pop", "./Pop", ".hidden" })
        EXPECT_FALSE(player.play(QString::fromUtf8(name), 0.5f)) << name;
    // The samples load on the multimedia module's own thread: the test ends only after it is done, so that
    // no load runs on while the process is torn down.
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.settled(); }, 5000));
}

// The program's own sounds are copied beside the program in the build tree (bin/../share/Velmo/sounds), as the
// install puts them beside the installed program: every name the settings offer is found there and decodes.
TEST(QtSoundPlayerTest, TheProgramsOwnSoundsAreFoundBesideTheProgramAndLoad)
{
    const QString besideProgram = QStringLiteral(VELMO_BINARY_DIR "/share/Velmo/sounds");
    const QStringList folders = QtSoundPlayer::defaultFolders(QStringLiteral(VELMO_BINARY_DIR "/bin"));
    ASSERT_TRUE(folders.contains(besideProgram)) << folders.join(QLatin1Char(' ')).toStdString();
    EXPECT_LT(folders.indexOf(besideProgram), folders.size());
    const QStringList names { "Pop", "Tink", "Glass", "Purr", "Bottle", "Morse", "Ping", "Frog", "Blow", "Hero",
        "Submarine", "Funk", "Basso", "Sosumi" };
    QtSoundPlayer player({ besideProgram });
    QStringList found = player.soundNames();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(found.contains(name));
        QSoundEffect effect;
        effect.setSource(QUrl::fromLocalFile(besideProgram + QLatin1Char('/') + name + QStringLiteral(".wav")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return effect.status() != QSoundEffect::Loading; }, 5000));
        EXPECT_EQ(effect.status(), QSoundEffect::Ready);
    }
    EXPECT_TRUE(player.play(QStringLiteral("Pop"), 0.45f));
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.settled(); }, 5000));
}

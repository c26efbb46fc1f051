// The sound player comes from its module on first use; without the module the program stays silent.
#include "shell/LazySoundPlayer.h"
#include "shell/MediaModule.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace velmo;
using velmo::test::TempDir;

namespace {

TEST(LazySoundPlayerTest, LoadsItsModuleOnFirstUseAndIsSilentWithoutIt)
{
    TempDir data;
    ASSERT_TRUE(QDir().mkpath(data.filePath(QStringLiteral("Velmo/sounds"))));
    QFile wav(data.filePath(QStringLiteral("Velmo/sounds/Pop.wav")));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.write(QByteArray("RIFF", 4));
    wav.close();
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));

    LazySoundPlayer missing({ data.filePath(QStringLiteral("libvelmo_media.so")) });
    EXPECT_FALSE(missing.play(QStringLiteral("Pop"), 1.0f));
    EXPECT_TRUE(missing.soundNames().isEmpty());
    EXPECT_FALSE(missing.isLoaded());

    LazySoundPlayer sounds(MediaModule::defaultPaths(QStringLiteral(VELMO_BINARY_DIR "/bin")));
    EXPECT_FALSE(sounds.isLoaded()); // nothing loaded until a sound is wanted
    EXPECT_EQ(sounds.soundNames(), QStringList { QStringLiteral("Pop") });
    EXPECT_TRUE(sounds.isLoaded());
    EXPECT_FALSE(sounds.play(QStringLiteral("../Pop"), 1.0f));

    qputenv("XDG_DATA_HOME", saved);
}

} // namespace

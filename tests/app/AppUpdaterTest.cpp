#include "app/services/AppUpdater.h"

#include "support/FakeSettingsStore.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace velmo;
using velmo::test::FakeSettingsStore;

namespace {

const QString host = QStringLiteral("downloads.velmo.example");
const QString refusal = QStringLiteral("This update has an unexpected download location.");

TEST(AppUpdaterTest, DownloadAddressVetting)
{
    struct Case {
        const char* address;
        bool accepted;
    };
    const Case cases[] = {
        { "https://downloads.velmo.example/updates/Velmo-2.0.tar.zst", true },
        { "https://DOWNLOADS.Velmo.Example/updates/Velmo-2.0.tar.zst", true }, // host names have no case
        { "https://downloads.velmo.example/updates/2.0/Velmo.tar.zst", true },
        { "https://downloads.velmo.example:443/updates/Velmo.tar.zst", false }, // even the default port
        { "https://downloads.velmo.example:8443/updates/Velmo.tar.zst", false },
        { "https://downloads.velmo.example/updates/Velmo.tar.zst?token=1", false },
        { "https://downloads.velmo.example/updates/Velmo.tar.zst?", false }, // an empty query is a query
        { "https://downloads.velmo.example/updates/Velmo.tar.zst#top", false },
        { "https://downloads.velmo.example/updates/Velmo.tar.zst#", false },
        { "https://user@downloads.velmo.example/updates/Velmo.tar.zst", false },
        { "https://user:secret@downloads.velmo.example/updates/Velmo.tar.zst", false },
        { "https://:secret@downloads.velmo.example/updates/Velmo.tar.zst", false },
        { "https://@downloads.velmo.example/updates/Velmo.tar.zst", false },
        { "http://downloads.velmo.example/updates/Velmo.tar.zst", false },
        { "ftp://downloads.velmo.example/updates/Velmo.tar.zst", false },
        { "HTTPS://downloads.velmo.example/updates/Velmo.tar.zst", true }, // schemes have no case either
        { "https://downloads.velmo.example/Velmo.tar.zst", false },
        { "https://downloads.velmo.example/updates", false },
        { "https://downloads.velmo.example/updatesx/Velmo.tar.zst", false },
        { "https://downloads.velmo.example/UPDATES/Velmo.tar.zst", false },
        { "https://downloads.velmo.example/updates/../private/key", false },
        { "https://downloads.velmo.example/updates/./Velmo.tar.zst", false },
        { "https://downloads.velmo.example/updates/%2e%2e/private/key", false },
        { "https://downloads.velmo.example/updates/%2E%2E/private/key", false },
        { "https://downloads.velmo.example/updates/.%2e/private/key", false },
        { "https://downloads.velmo.example/updates/..%2fprivate", false },
        { "https://downloads.velmo.example/updates/..%5cprivate", false },
        { "https://downloads.velmo.example/updates/Velmo..tar.zst", true }, // dots inside a name are fine
        { "https://downloads.velmo.example./updates/Velmo.tar.zst", false },
        { "https://evil.example/updates/Velmo.tar.zst", false },
        { "https://downloads.velmo.example.evil.example/updates/Velmo.tar.zst", false },
        { "https://evil.example\\@downloads.velmo.example/updates/Velmo.tar.zst", false },
        { "", false },
        { "/updates/Velmo.tar.zst", false },
    };
    for (const Case& c : cases) {
        const auto error = AppUpdater::vetDownload(QUrl(QString::fromUtf8(c.address)), host);
        EXPECT_EQ(!error, c.accepted) << c.address;
        if (error) {
            EXPECT_EQ(error->message, refusal);
        }
    }
    // Without a configured host nothing is accepted.
    EXPECT_TRUE(AppUpdater::vetDownload(QUrl(QStringLiteral("https://downloads.velmo.example/updates/a")), {}));
}

TEST(AppUpdaterTest, SigningKeyMustDecodeToExactly32Bytes)
{
    const auto key = [](int bytes) { return QString::fromLatin1(QByteArray(bytes, '\x5a').toBase64()); };
    EXPECT_TRUE(AppUpdater::isValidSigningKey(key(32)));
    EXPECT_FALSE(AppUpdater::isValidSigningKey(key(31)));
    EXPECT_FALSE(AppUpdater::isValidSigningKey(key(33)));
    EXPECT_FALSE(AppUpdater::isValidSigningKey(QString()));
    EXPECT_FALSE(AppUpdater::isValidSigningKey(key(32).replace(0, 1, QLatin1Char('*')))); // not Base64
    EXPECT_FALSE(AppUpdater::isValidSigningKey(key(32).insert(10, QChar(0x00e9))));
}

TEST(AppUpdaterTest, APackagedBuildNeverStartsAndSaysUpdatesAreUnavailable)
{
    const AppUpdater::BuildSettings build { QStringLiteral("downloads.velmo.example"),
        QString::fromLatin1(QByteArray(32, 'k').toBase64()), QStringLiteral("https://velmo.example") };
    for (const QString& identity : { QStringLiteral("app.velmo.Velmo"), AppUpdater::updatingBuildIdentifier }) {
        AppUpdater updater(build, identity);
        QSignalSpy unavailable(&updater, &AppUpdater::unavailable);
        updater.start();
        EXPECT_FALSE(updater.isStarted());
        EXPECT_EQ(updater.message(), QStringLiteral("Updates are checked automatically each day."));
        updater.check();
        ASSERT_EQ(unavailable.size(), 1);
        EXPECT_EQ(unavailable[0][0].toString(), QStringLiteral("Updates aren’t available in this build"));
        EXPECT_EQ(unavailable[0][1].toString(),
            QStringLiteral("Velmo is updated by your system’s package manager. To receive in-app updates, install the "
                           "signed release from https://velmo.example."));
        EXPECT_EQ(updater.availableVersion(), std::nullopt);
    }
    AppUpdater withoutSite({}, QStringLiteral("app.velmo.Velmo"));
    QSignalSpy unavailable(&withoutSite, &AppUpdater::unavailable);
    withoutSite.check();
    ASSERT_EQ(unavailable.size(), 1);
    EXPECT_EQ(unavailable[0][1].toString(), QStringLiteral("Velmo is updated by your system’s package manager."));
}

} // namespace

#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

namespace velmo {

// The program's software-update wrapper. A packaged build is updated by its package manager, so the
// updater never starts here and a check says that updates are not available in this build; the rules a
// found update's download address must pass, and the check of the update-signing key, stand ready for a
// build that updates itself. GUI thread; the shell owns the one instance.
class AppUpdater : public QObject {
    Q_OBJECT
public:
    // The identity of the build that may update itself.
    static inline const QString updatingBuildIdentifier = QStringLiteral("app.velmo.mac");
    static inline const QString updatePathPrefix = QStringLiteral("/updates/");
    // The settings of the build that updates depend on: where updates may come from, the Base64 key they are
    // signed with, and the product's web site named when updates are unavailable. They are fixed when the
    // program is built (the VELMO_UPDATE_HOST, VELMO_UPDATE_SIGNING_KEY and VELMO_WEBSITE_URL options, empty
    // unless given), never read from the user's settings file, which any program of the user's may write.
    struct BuildSettings {
        QString updateHost;
        QString signingKey;
        QString website;

        static BuildSettings ofThisBuild();
    };

    // The refusal of an update; its message is shown as the error's description.
    struct AccessError {
        QString message;
    };

    // `buildIdentifier` is this build's identity (the desktop-file ID of a packaged build).
    AppUpdater(BuildSettings build, QString buildIdentifier, QObject* parent = nullptr);

    const BuildSettings& buildSettings() const { return m_build; }

    QString message() const { return m_message; }
    std::optional<QString> availableVersion() const { return m_availableVersion; }
    bool isStarted() const { return m_started; }

    // Starts the updater when this build may update itself; a packaged build never does.
    void start();
    // Starts when needed and checks; without an updater, announces `unavailable`.
    void check();

    // Whether a found update may be downloaded from `address`: https on exactly the update host, no port,
    // no user name or password, a path under "/updates/" without dot segments, no query and no fragment.
    static std::optional<AccessError> vetDownload(const QUrl& address, const QString& updateHost);
    // Base64 text (standard alphabet, padded) that decodes to exactly 32 bytes.
    static bool isValidSigningKey(const QString& base64);

Q_SIGNALS:
    void messageChanged();
    void availableVersionChanged();
    // A check found no updater: the shell shows this title and informative line with one "OK" button.
    void unavailable(const QString& title, const QString& informative);

private:
    BuildSettings m_build;
    QString m_buildIdentifier;
    QString m_message = QStringLiteral("Updates are checked automatically each day.");
    std::optional<QString> m_availableVersion;
    bool m_started = false;
};

} // namespace velmo

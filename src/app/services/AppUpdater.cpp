/*
 * Decides whether this build may start an updater and holds the checks for a download address and
 * a signing key. start() goes through its conditions and at most writes a log line, so check(),
 * which calls it first, goes on to emit the unavailable signal with a text for the user. The two
 * checks are static and depend on their arguments alone. Each condition that fails ends the work
 * at once, and vetDownload() gives the same message for every refusal.
 */
#include "app/services/AppUpdater.h"

#include <QByteArray>
#include <QLoggingCategory>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcUpdater, "app.velmo.app.updater")

    const QString kUnexpectedLocation = QStringLiteral("This update has an unexpected download location.");

    // True when a segment of the path, read raw or percent-decoded, is "." or ".." (or encodes a slash).
    bool hasDotSegments(const QString& encodedPath)
    {
        // Lower case lets one comparison catch both "%2F" and "%2f". An encoded slash or backslash
        // is refused outright, since decoding it later would change where the segments divide.
        const QString lower = encodedPath.toLower();
        if (lower.contains(QLatin1String("%2f")) || lower.contains(QLatin1String("%5c"))
            || lower.contains(QLatin1Char('\\')))
            return true;
        const QString decoded = QUrl::fromPercentEncoding(encodedPath.toUtf8());
        // Both forms are split, so ".." is found whether it is written plainly or as "%2e%2e".
        // Only whole segments count: "v1..2" passes.
        for (const QString& path : { encodedPath, decoded }) {
            const auto segments = path.split(QLatin1Char('/'));
            for (const QString& segment : segments) {
                if (segment == QLatin1String(".") || segment == QLatin1String(".."))
                    return true;
            }
        }
        return false;
    }
} // namespace

AppUpdater::BuildSettings AppUpdater::BuildSettings::ofThisBuild()
{
    return { QStringLiteral(VELMO_UPDATE_HOST), QStringLiteral(VELMO_UPDATE_SIGNING_KEY),
        QStringLiteral(VELMO_WEBSITE_URL) };
}

AppUpdater::AppUpdater(BuildSettings build, QString buildIdentifier, QObject* parent)
    : QObject(parent)
    , m_build(std::move(build))
    , m_buildIdentifier(std::move(buildIdentifier))
{
}

void AppUpdater::start()
{
    if (m_started)
        return;
    if (m_buildIdentifier != updatingBuildIdentifier)
        return;
    // An empty key fails here too, so a build made without one stops at this point.
    if (!isValidSigningKey(m_build.signingKey))
        return;
    // No update framework is linked into this build: even the self-updating identity cannot start one.
    qCInfo(lcUpdater) << "this build has no update framework";
}

void AppUpdater::check()
{
    start();
    if (m_started)
        return;
    const QString& website = m_build.website;
    QString informative = QStringLiteral("Velmo is updated by your system’s package manager.");
    if (!website.isEmpty())
        informative += QStringLiteral(" To receive in-app updates, install the signed release from %1.").arg(website);
    Q_EMIT unavailable(QStringLiteral("Updates aren’t available in this build"), informative);
}

std::optional<AppUpdater::AccessError> AppUpdater::vetDownload(const QUrl& address, const QString& updateHost)
{
    const AccessError refused { kUnexpectedLocation };
    // An empty update host refuses every address, so a build without that setting accepts no
    // download.
    if (!address.isValid() || address.isEmpty() || updateHost.isEmpty())
        return refused;
    if (address.scheme() != QLatin1String("https"))
        return refused;
    // Host names compare without case (QUrl keeps them in lower case); nothing else is loosened.
    if (address.host(QUrl::FullyEncoded) != updateHost.toLower())
        return refused;
    // QUrl gives -1 only when the address names no port, so even an explicit 443 is refused.
    if (address.port() != -1)
        return refused;
    if (address.authority(QUrl::FullyEncoded).contains(QLatin1Char('@')) || !address.userName().isEmpty()
        || !address.password().isEmpty())
        return refused;
    const QString path = address.path(QUrl::FullyEncoded);
    // The prefix alone is not enough: "/updates/../other" begins correctly but leads out of the
    // folder. The prefix ends in a slash, so "/updates-old/" does not match.
    if (!path.startsWith(updatePathPrefix) || hasDotSegments(path))
        return refused;
    if (address.hasQuery() || address.hasFragment())
        return refused;
    return std::nullopt;
}

bool AppUpdater::isValidSigningKey(const QString& base64)
{
    // Without the abort option Qt skips characters outside the alphabet, and a damaged key could
    // still decode. Characters beyond Latin-1 become "?" in toLatin1() and fail the same way. 32
    // bytes take 44 characters with padding.
    const auto result = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return result.decodingStatus == QByteArray::Base64DecodingStatus::Ok && !base64.isEmpty()
        && result.decoded.size() == 32;
}

} // namespace velmo

/*
 * Turns a fixed table of cards into the links this build can offer. configured() walks the rows,
 * asks the given lookup for each address, parses it and lets isAllowed() decide; a row that fails
 * a step is left out without an error. buildSetting() can serve as that lookup: it finds
 * compiled-in addresses by the same keys as the table, so a key changed in one of the two tables
 * alone loses its card.
 */
#include "settings/AboutLink.h"

#include <array>
#include <utility>

namespace velmo {

namespace {
    struct AboutLinkRow {
        const char* key;
        const char* title;
        const char* detail;
        const char* action;
    };
    const std::array<AboutLinkRow, 4> kAboutLinkRows { {
        { "VelmoWebsiteURL", "Website", "News, help and tips for getting the most out of Velmo.", "Visit" },
        { "VelmoRoadmapURL", "Feature requests", "Suggest what Velmo should do next, or vote on ideas.",
            "Open roadmap" },
        { "VelmoSupportURL", "Contact", "Questions, feedback or a problem? Get in touch.", "Get in touch" },
        { "VelmoPrivacyURL", "Privacy policy", "How Velmo handles your data.", "Read" },
    } };
} // namespace

std::optional<QString> AboutLink::buildSetting(const QString& key)
{
    static const std::array<std::pair<const char*, const char*>, 4> addresses { {
        { "VelmoWebsiteURL", VELMO_WEBSITE_URL },
        { "VelmoRoadmapURL", VELMO_ROADMAP_URL },
        { "VelmoSupportURL", VELMO_SUPPORT_URL },
        { "VelmoPrivacyURL", VELMO_PRIVACY_URL },
    } };
    for (const auto& [name, address] : addresses)
        if (key == QLatin1String(name) && *address != '\0')
            return QString::fromUtf8(address);
    return std::nullopt;
}

bool AboutLink::isAllowed(const QUrl& url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    // An https address needs a host and must carry no user name or password: one with "name@"
    // before its host is refused.
    if (scheme == QLatin1String("https"))
        return !url.host().isEmpty() && url.userInfo().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return false;
}

QList<AboutLink> AboutLink::configured(const Lookup& lookup)
{
    QList<AboutLink> links;
    // Calling an empty std::function would throw, so no lookup simply means no links.
    if (!lookup)
        return links;
    for (const AboutLinkRow& row : kAboutLinkRows) {
        const QString key = QString::fromLatin1(row.key);
        const std::optional<QString> text = lookup(key);
        if (!text || text->trimmed().isEmpty())
            continue;
        // StrictMode leaves a malformed address invalid instead of mending it, and isAllowed()
        // then turns it down.
        const QUrl url(text->trimmed(), QUrl::StrictMode);
        if (!isAllowed(url))
            continue;
        links.append(AboutLink {
            key, QString::fromUtf8(row.title), QString::fromUtf8(row.detail), QString::fromUtf8(row.action), url });
    }
    return links;
}

} // namespace velmo

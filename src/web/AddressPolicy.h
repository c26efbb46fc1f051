#pragma once

#include <QString>
#include <QUrl>

namespace velmo {

// Which addresses link fetches may reach. The program uses this class as it stands: public hosts on ports
// 80 and 443, public numeric addresses. Only tests derive from it, to let fetches reach their own loopback
// server; nothing a user can set or export changes it. Stateless; any thread.
class AddressPolicy {
public:
    AddressPolicy() = default;
    AddressPolicy(const AddressPolicy&) = delete;
    AddressPolicy& operator=(const AddressPolicy&) = delete;
    virtual ~AddressPolicy() = default;

    // The URL's scheme, host text and port (AddressGuard::isAllowed).
    virtual bool admitsUrl(const QUrl& url) const;
    // One numeric address that resolution gave or a connection is about to reach (AddressGuard::isPublicHost).
    virtual bool admitsAddress(const QString& numericAddress) const;
    // Whether the web views' text rules against local addresses pass over this URL: never, except for the
    // tests' own loopback server.
    virtual bool exemptFromTextRules(const QUrl& url) const;
};

} // namespace velmo

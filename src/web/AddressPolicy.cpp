/*
 * Hands both address questions to AddressGuard; a numeric address takes the same test as a host
 * name.
 */
#include "web/AddressPolicy.h"

#include "web/AddressGuard.h"

namespace velmo {

bool AddressPolicy::admitsUrl(const QUrl& url) const { return AddressGuard::isAllowed(url); }

bool AddressPolicy::admitsAddress(const QString& numericAddress) const
{
    return AddressGuard::isPublicHost(numericAddress);
}

bool AddressPolicy::exemptFromTextRules(const QUrl&) const { return false; }

} // namespace velmo

#pragma once

#include "web/AddressGuard.h"
#include "web/AddressPolicy.h"

#include <optional>

namespace velmo::test {

// Lets link fetches reach the test's loopback server (127.0.0.1, on its port or, without one, any port) besides
// what the program's policy admits. Only tests make one.
class LoopbackTestPolicy final : public AddressPolicy {
public:
    explicit LoopbackTestPolicy(std::optional<quint16> port)
        : m_port(port)
    {
    }

    bool admitsUrl(const QUrl& url) const override
    {
        if (AddressPolicy::admitsUrl(url))
            return true;
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return false;
        const QString host = AddressGuard::hostOf(url);
        if (host != QLatin1String("127.0.0.1") && !AddressGuard::isPublicHost(host))
            return false;
        const int port = url.port();
        return port == -1 || port == 80 || port == 443 || !m_port || port == *m_port;
    }
    bool admitsAddress(const QString& numericAddress) const override
    {
        return numericAddress == QLatin1String("127.0.0.1") || AddressPolicy::admitsAddress(numericAddress);
    }

    bool exemptFromTextRules(const QUrl& url) const override
    {
        return AddressGuard::hostOf(url) == QLatin1String("127.0.0.1") && admitsUrl(url);
    }

private:
    std::optional<quint16> m_port;
};

} // namespace velmo::test

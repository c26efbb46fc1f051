#pragma once

#include "web/FilteringProxy.h"

#include <QWebEngineUrlRequestInterceptor>
#include <atomic>

namespace velmo {

class AddressPolicy;

// Stands before every request the engine makes, of any frame and any resource: a request whose address
// fails the text rules or the policy is blocked before it leaves the engine (the proxy then tests the
// addresses by resolution). It also holds the credentials the pages answer the proxy's challenge with.
// Runs on the engine's IO thread.
class GuardedRequestInterceptor final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    GuardedRequestInterceptor(
        const AddressPolicy& policy, FilteringProxy::Credentials proxyCredentials, QObject* parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    int blocked() const { return m_blocked; }
    const FilteringProxy::Credentials& proxyCredentials() const { return m_proxyCredentials; }

private:
    const AddressPolicy& m_policy;
    const FilteringProxy::Credentials m_proxyCredentials;
    std::atomic<int> m_blocked { 0 };
};

} // namespace velmo

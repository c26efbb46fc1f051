#pragma once

#include <QWebEngineUrlRequestInterceptor>
#include <atomic>

namespace velmo {

class AddressPolicy;

// Stands before every request the engine makes, of any frame and any resource: a request whose address
// fails the text rules or the policy is blocked before it leaves the engine (the proxy then tests the
// addresses by resolution). Runs on the engine's IO thread.
class GuardedRequestInterceptor final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit GuardedRequestInterceptor(const AddressPolicy& policy, QObject* parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    int blocked() const { return m_blocked; }

private:
    const AddressPolicy& m_policy;
    std::atomic<int> m_blocked { 0 };
};

} // namespace velmo

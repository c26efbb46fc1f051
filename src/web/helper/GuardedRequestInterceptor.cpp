/*
 * Asks WebNavigationPolicy::admitsRequest about each request the engine hands over, leaves
 * admitted ones untouched, and counts and blocks the rest.
 */
#include "web/helper/GuardedRequestInterceptor.h"

#include "web/WebNavigationPolicy.h"

namespace velmo {

// The policy is held by reference and must outlive this object.
GuardedRequestInterceptor::GuardedRequestInterceptor(
    const AddressPolicy& policy, FilteringProxy::Credentials proxyCredentials, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_policy(policy)
    , m_proxyCredentials(std::move(proxyCredentials))
{
}

void GuardedRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (WebNavigationPolicy::admitsRequest(m_policy, info.requestUrl()))
        return;
    ++m_blocked;
    info.block(true);
}

} // namespace velmo

#include "web/helper/GuardedRequestInterceptor.h"

#include "web/WebNavigationPolicy.h"

namespace velmo {

GuardedRequestInterceptor::GuardedRequestInterceptor(const AddressPolicy& policy, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_policy(policy)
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

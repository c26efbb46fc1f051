#include "model/StorePolicy.h"

#include <algorithm>
#include <cmath>

namespace velmo {

StorePolicy::StorePolicy(int maxItems, qint64 maxBytes, int retentionDays, const QHash<QString, double>& appRetention)
    : maxItems(std::max(maxItems, 1))
    , maxBytes(std::max<qint64>(maxBytes, 1))
    , retentionDays(std::max(retentionDays, 1))
{
    for (auto it = appRetention.cbegin(); it != appRetention.cend(); ++it)
        if (std::isfinite(it.value()) && it.value() > 0)
            this->appRetention.insert(it.key(), it.value());
}

} // namespace velmo

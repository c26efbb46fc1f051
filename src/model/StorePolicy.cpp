/*
 * Builds the history's limits so that later readers need not check them for zero or negative
 * values.
 */
#include "model/StorePolicy.h"

#include <algorithm>
#include <cmath>

namespace velmo {

StorePolicy::StorePolicy(int items, qint64 bytes, int days, const QHash<QString, double>& retentionByApp)
    : maxItems(std::max(items, 1))
    , maxBytes(std::max<qint64>(bytes, 1))
    , retentionDays(std::max(days, 1))
{
    // NaN and infinity are dropped too, leaving that application without an entry.
    for (auto it = retentionByApp.cbegin(); it != retentionByApp.cend(); ++it)
        if (std::isfinite(it.value()) && it.value() > 0)
            appRetention.insert(it.key(), it.value());
}

} // namespace velmo

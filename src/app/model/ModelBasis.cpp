#include "app/model/ModelBasis.h"

#include <algorithm>

namespace velmo {

QList<Clip> ModelBasis::inCopyOrder(QList<Clip> items)
{
    std::stable_sort(
        items.begin(), items.end(), [](const Clip& a, const Clip& b) { return a.lastCopied < b.lastCopied; });
    return items;
}

} // namespace velmo

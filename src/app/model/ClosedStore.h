#pragma once

#include "store/HistoryStore.h"

#include <QFuture>

namespace velmo {

// The answer of a store operation while no history is open: the parts of the application model give it to
// the same continuation a store answer would reach, so that a closed history is reported like a failed call.
class ClosedStore {
public:
    static StoreError error() { return StoreError::sqlite(QStringLiteral("Database closed")); }

    template <typename T> static QFuture<StoreResult<T>> reply()
    {
        return QtFuture::makeReadyFuture(StoreResult<T>(tl::unexpected(error())));
    }
};

} // namespace velmo

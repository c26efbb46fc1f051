/*
 * Turns a failed clipboard read into the sentence shown to the user, filling in the item count for
 * an oversized batch and borrowing the store's own wording for the capture limit.
 */
#include "capture/ClipboardReadError.h"

#include "model/StoreError.h"

namespace velmo {

QString ClipboardReadError::errorDescription() const
{
    switch (m_kind) {
    case Kind::tooManyItems:
        return QStringLiteral("Not saved · %1 items in one copy. Velmo keeps copies of up to 100 files at a time.")
            .arg(m_count);
    case Kind::unsupported:
        return QStringLiteral("This app supplied a clipboard format Velmo cannot restore. Try copying the original "
                              "text, image, or file instead.");
    case Kind::tooLarge:
        return StoreError::tooLarge().errorDescription();
    case Kind::notHandedOver:
        return QStringLiteral("Not saved · the app that copied did not hand over its contents in time. Try copying "
                              "again.");
    }
    // Reached only with a value outside the enumerators, since every listed kind returns above.
    return {};
}

} // namespace velmo

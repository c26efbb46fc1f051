#include "model/StoreError.h"

namespace velmo {

QString StoreError::errorDescription() const
{
    switch (m_kind) {
    case Kind::sqlite:
        return QStringLiteral("History storage: ") + m_message;
    case Kind::tooLarge:
        return QStringLiteral("This clipboard item exceeds the 16 MB capture limit.");
    case Kind::storageFull:
        return QStringLiteral("This item is larger than your history\u2019s storage limit.");
    case Kind::unsupportedVersion:
        return QStringLiteral("This history was created by a newer version of Velmo. Update Velmo to open it.");
    case Kind::duplicate:
        return QStringLiteral("An identical item is already in your history.");
    case Kind::shortcut:
        return m_message;
    }
    return {};
}

} // namespace velmo

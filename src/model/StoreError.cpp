/*
 * Turns a store error into the sentence for the user and tells whether it counts as passing. Both
 * methods switch on m_kind, which also decides the role of m_message: the whole sentence, a detail
 * after a prefix, a name set into the text, or nothing at all.
 */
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
    case Kind::damaged:
        // Inserted text is not scanned again, so a "%1" within the message itself stays as it is.
        return QStringLiteral("The history file \u201c%1\u201d is damaged or is not a Velmo history.").arg(m_message);
    case Kind::locked:
        return QStringLiteral("The history file is locked by another program.");
    case Kind::diskFull:
        return QStringLiteral("The disk that holds your history is full.");
    case Kind::noPermission:
        return QStringLiteral("Velmo may not write to its history file.");
    case Kind::ioError:
        return QStringLiteral("The disk failed to read or write the history.");
    case Kind::setAside:
        return QStringLiteral("Your history file was damaged or was not a Velmo history. Velmo moved it aside to "
                              "\u201c%1\u201d and started a new history.")
            .arg(m_message);
    case Kind::reopened:
        return QStringLiteral("Your history file was deleted or replaced while Velmo was running. Velmo now keeps "
                              "your history in the file at \u201c%1\u201d.")
            .arg(m_message);
    }
    return {};
}

bool StoreError::isPassing() const
{
    switch (m_kind) {
    case Kind::locked:
    case Kind::diskFull:
    case Kind::noPermission:
    case Kind::ioError:
    case Kind::setAside:
    case Kind::reopened:
        return true;
    case Kind::sqlite:
        // This kind passes only with exactly this text, so rewording the message where the error
        // is raised would change the result.
        return m_message == QLatin1String("Database closed");
    // A new kind counts as not passing until it is listed above, and the default case keeps the
    // compiler from pointing that out.
    default:
        return false;
    }
}

} // namespace velmo

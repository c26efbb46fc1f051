#pragma once

#include <QString>

namespace velmo {

// The one error of the history store; each case carries the sentence the user reads.
class StoreError {
public:
    // `shortcut` carries a refused text-shortcut abbreviation, whose sentence is shown as it stands.
    enum class Kind { sqlite, tooLarge, storageFull, unsupportedVersion, duplicate, shortcut };

    static StoreError sqlite(QString message) { return StoreError(Kind::sqlite, std::move(message)); }
    static StoreError tooLarge() { return StoreError(Kind::tooLarge); }
    static StoreError storageFull() { return StoreError(Kind::storageFull); }
    static StoreError unsupportedVersion() { return StoreError(Kind::unsupportedVersion); }
    static StoreError duplicate() { return StoreError(Kind::duplicate); }
    static StoreError shortcut(QString sentence) { return StoreError(Kind::shortcut, std::move(sentence)); }

    Kind kind() const { return m_kind; }
    // The message carried by a sqlite or shortcut error; empty for the other cases.
    const QString& message() const { return m_message; }
    QString errorDescription() const;

    bool operator==(const StoreError&) const = default;

private:
    explicit StoreError(Kind kind, QString message = {})
        : m_kind(kind)
        , m_message(std::move(message))
    {
    }
    Kind m_kind;
    QString m_message;
};

} // namespace velmo

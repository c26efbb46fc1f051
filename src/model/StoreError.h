#pragma once

#include <QString>

namespace velmo {

// The one error of the history store; each case carries the sentence the user reads.
class StoreError {
public:
    // `shortcut` carries a refused text-shortcut abbreviation, whose sentence is shown as it stands. The cases
    // from `damaged` on are the ways the history file itself fails: `damaged` carries the file's path, and
    // `setAside` the path a damaged or foreign history file was moved to, and `reopened` the path of the history
    // opened in place of one deleted, renamed or replaced while the program ran.
    enum class Kind {
        sqlite,
        tooLarge,
        storageFull,
        unsupportedVersion,
        duplicate,
        shortcut,
        damaged,
        locked,
        diskFull,
        noPermission,
        ioError,
        setAside,
        reopened
    };

    static StoreError sqlite(QString message) { return StoreError(Kind::sqlite, std::move(message)); }
    static StoreError tooLarge() { return StoreError(Kind::tooLarge); }
    static StoreError storageFull() { return StoreError(Kind::storageFull); }
    static StoreError unsupportedVersion() { return StoreError(Kind::unsupportedVersion); }
    static StoreError duplicate() { return StoreError(Kind::duplicate); }
    static StoreError shortcut(QString sentence) { return StoreError(Kind::shortcut, std::move(sentence)); }
    static StoreError damaged(QString path) { return StoreError(Kind::damaged, std::move(path)); }
    static StoreError locked() { return StoreError(Kind::locked); }
    static StoreError diskFull() { return StoreError(Kind::diskFull); }
    static StoreError noPermission() { return StoreError(Kind::noPermission); }
    static StoreError ioError() { return StoreError(Kind::ioError); }
    static StoreError setAside(QString movedTo) { return StoreError(Kind::setAside, std::move(movedTo)); }
    static StoreError reopened(QString path) { return StoreError(Kind::reopened, std::move(path)); }

    Kind kind() const { return m_kind; }
    // The message carried by a sqlite or shortcut error, the path of a damaged, set-aside or reopened file; empty
    // for the other cases.
    const QString& message() const { return m_message; }
    // The history file cannot be written for now (a lock, a full disk, permissions, the disk itself, a file set
    // aside): what was refused may succeed when tried again later.
    bool isPassing() const;
    // A new history took the place of the one the store had (set aside, or gone from its path): what was refused
    // is stored there at once.
    bool isNewHistory() const { return m_kind == Kind::setAside || m_kind == Kind::reopened; }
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

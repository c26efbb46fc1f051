#pragma once

#include <QString>

namespace velmo {

// Why a copy could not be read; each case carries the sentence the user reads. `tooLarge` is the store's
// capture-limit error, raised here before anything is stored.
class ClipboardReadError {
public:
    enum class Kind { tooManyItems, unsupported, tooLarge, notHandedOver };

    static ClipboardReadError tooManyItems(qsizetype count) { return ClipboardReadError(Kind::tooManyItems, count); }
    static ClipboardReadError unsupported() { return ClipboardReadError(Kind::unsupported); }
    static ClipboardReadError tooLarge() { return ClipboardReadError(Kind::tooLarge); }
    // The copying application handed over nothing in time (a stalled or dead owner).
    static ClipboardReadError notHandedOver() { return ClipboardReadError(Kind::notHandedOver); }

    Kind kind() const { return m_kind; }
    qsizetype itemCount() const { return m_count; }
    QString errorDescription() const;

    bool operator==(const ClipboardReadError&) const = default;

private:
    explicit ClipboardReadError(Kind kind, qsizetype count = 0)
        : m_kind(kind)
        , m_count(count)
    {
    }
    Kind m_kind;
    qsizetype m_count;
};

} // namespace velmo

#pragma once

#include "model/ClipKind.h"
#include "platform/Representation.h"

#include <QList>
#include <QUrl>
#include <optional>
#include <tl/expected.hpp>

namespace velmo {

// Captured pasteboard contents, item by item and type by type, as they were offered, with everything the
// program derives from them. An immutable value; every derived property is computed afresh on each call.
class ClipboardPayload {
public:
    using Item = QList<Representation>;

    ClipboardPayload() = default;
    explicit ClipboardPayload(QList<Item> items)
        : m_items(std::move(items))
    {
    }

    const QList<Item>& items() const { return m_items; }

    // The data of the first representation whose type is one of `types`; the list order is the priority,
    // before item order.
    std::optional<QByteArray> first(const QStringList& types) const;

    std::optional<QString> text() const;
    std::optional<QString> plainText() const;
    QList<QUrl> fileURLs() const;
    std::optional<Representation> movie() const;
    std::optional<QByteArray> imageData() const;
    bool isTextWithPicture() const;
    ClipKind kind() const;
    qint64 byteCount() const;
    // Lowercase hexadecimal SHA-256 over each item's representations sorted by type.
    QString fingerprint() const;

    // The stored form: a binary property list {"items": [[{"type", "data"}, ...], ...]}.
    QByteArray encode() const;
    // Reads the stored form (binary or XML property list). Fails with a message, never with a partial payload.
    static tl::expected<ClipboardPayload, QString> decode(const QByteArray& stored);

    bool operator==(const ClipboardPayload&) const = default;

private:
    // Whether the text has a space, line break or control character inside it, told from the bytes without
    // decoding them; false when that cannot be told so.
    bool hasInnerBlank() const;

    QList<Item> m_items;
};

} // namespace velmo

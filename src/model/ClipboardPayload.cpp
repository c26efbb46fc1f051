/*
 * Answers questions about one copy, held as items that each list typed representations, and turns
 * it into stored bytes and back. The text, file, film and picture readers search those items by
 * type, and kind calls them in a fixed order in which the first match wins. isTextWithPicture
 * decides whether a picture beside formatted text counts as the content, and both imageData and
 * kind depend on it. fingerprint reduces the copy to a hash for comparing copies. encode writes a
 * binary property list, which decode checks step by step before it hands out a payload.
 */
#include "model/ClipboardPayload.h"

#include "model/CapturePolicy.h"
#include "model/PropertyListCheck.h"
#include "model/TextScan.h"
#include "platform/UniformType.h"

#include <QCryptographicHash>
#include <algorithm>
#include <limits>
#include <memory>
#include <plist/plist.h>

namespace velmo {

namespace {

    bool isImageType(const QString& type) { return UniformType::conforms(type, QStringLiteral("public.image")); }
    bool isMovieType(const QString& type) { return UniformType::conforms(type, QStringLiteral("public.movie")); }

    // Matches the exact type, not types that conform to it. The pointer leads into the item and
    // holds only as long as the item is unchanged.
    const Representation* firstOfType(const ClipboardPayload::Item& item, const QString& type)
    {
        for (const auto& rep : item)
            if (rep.type == type)
                return &rep;
        return nullptr;
    }

    // None stands for two cases alike: the type is absent, or its bytes do not decode. Only the
    // first representation of the type is tried.
    std::optional<QString> decodedFirst(const ClipboardPayload::Item& item, const QString& type)
    {
        const Representation* rep = firstOfType(item, type);
        if (!rep)
            return std::nullopt;
        return TextScan::decodeUtf8(rep->data);
    }

    std::optional<QUrl> fileUrlOf(const ClipboardPayload::Item& item)
    {
        const auto text = decodedFirst(item, TypeIds::fileUrl());
        if (!text)
            return std::nullopt;
        auto url = TextScan::parseUrl(*text);
        if (!url || !url->isLocalFile())
            return std::nullopt;
        return url;
    }

    // No parts give none rather than an empty string, so callers can tell a copy without text from
    // one whose text is empty.
    std::optional<QString> joined(const QStringList& parts)
    {
        if (parts.isEmpty())
            return std::nullopt;
        if (parts.size() == 1)
            return parts.first(); // shared, where joining would copy a text of up to 16 MB

        return parts.join(QLatin1Char('\n'));
    }

    bool hasWhitespace(const QString& text)
    {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return TextScan::isWhitespaceOrNewline(c); });
    }
} // namespace

std::optional<QByteArray> ClipboardPayload::first(const QStringList& types) const
{
    // Types form the outer loop, so the caller's order of preference beats the order of the items:
    // asked for PNG then JPEG, a PNG in the second item wins over a JPEG in the first.
    for (const QString& type : types)
        for (const Item& item : m_items)
            for (const Representation& rep : item)
                if (rep.type == type)
                    return rep.data;
    return std::nullopt;
}

std::optional<QString> ClipboardPayload::text() const
{
    QStringList parts;
    for (const Item& item : m_items) {
        // Each item adds one part at most. Plain text that does not decode falls through to the
        // URL, then to the file URL.
        for (const QString& type : { TypeIds::plainText(), TypeIds::url(), TypeIds::fileUrl() }) {
            if (auto text = decodedFirst(item, type)) {
                parts.append(*text);
                break;
            }
        }
    }
    return joined(parts);
}

std::optional<QString> ClipboardPayload::plainText() const
{
    QStringList parts;
    for (const Item& item : m_items) {
        // Plain text beside a file URL is put off, so that the file's path is used in its place
        // when the URL is a local one.
        const bool hasFileUrl = firstOfType(item, TypeIds::fileUrl()) != nullptr;
        if (!hasFileUrl) {
            if (auto text = decodedFirst(item, TypeIds::plainText())) {
                parts.append(*text);
                continue;
            }
        }
        if (const auto url = fileUrlOf(item)) {
            // A file that comes with a picture adds no path. The item still ends here, so its
            // plain text is not used either.
            const bool hasImage
                = std::any_of(item.begin(), item.end(), [](const auto& r) { return isImageType(r.type); });
            if (!hasImage)
                parts.append(url->path(QUrl::FullyDecoded));
            continue;
        }
        // Reached when the item's file URL is not a usable local one, or when it has none and its
        // plain text did not decode. In the second case only the URL can still add a part.
        if (auto text = decodedFirst(item, TypeIds::plainText()))
            parts.append(*text);
        else if (auto url = decodedFirst(item, TypeIds::url()))
            parts.append(*url);
    }
    return joined(parts);
}

QList<QUrl> ClipboardPayload::fileURLs() const
{
    QList<QUrl> urls;
    for (const Item& item : m_items)
        if (auto url = fileUrlOf(item))
            urls.append(*url);
    return urls;
}

std::optional<Representation> ClipboardPayload::movie() const
{
    for (const Item& item : m_items)
        for (const Representation& rep : item)
            if (isMovieType(rep.type))
                return rep;
    return std::nullopt;
}

std::optional<QByteArray> ClipboardPayload::imageData() const
{
    // Asked first, so that a picture which merely renders copied text is not reported as the
    // content.
    if (isTextWithPicture())
        return std::nullopt;
    if (auto data = first({ QStringLiteral("public.png"), QStringLiteral("public.jpeg"), QStringLiteral("public.heic"),
            QStringLiteral("com.compuserve.gif"), QStringLiteral("public.tiff") }))
        return data;
    // Other picture types have no preference among them: the first in the payload's order is
    // taken.
    for (const Item& item : m_items)
        for (const Representation& rep : item)
            if (isImageType(rep.type))
                return rep.data;
    return std::nullopt;
}

bool ClipboardPayload::isTextWithPicture() const
{
    // Only a single item qualifies. The tests that follow want a picture or PDF, formatted text,
    // and neither a file URL nor a film; the plain text then decides.
    if (m_items.size() != 1 || m_items.first().isEmpty())
        return false;
    const Item& item = m_items.first();
    auto any = [&](auto pred) { return std::any_of(item.begin(), item.end(), pred); };
    if (!any([](const Representation& r) { return isImageType(r.type) || r.type == TypeIds::pdf(); }))
        return false;
    if (!any([](const Representation& r) { return r.type == TypeIds::html() || r.type == TypeIds::rtf(); }))
        return false;
    if (any([](const Representation& r) { return r.type == TypeIds::fileUrl() || isMovieType(r.type); }))
        return false;
    const auto text = decodedFirst(item, TypeIds::plainText());
    if (!text)
        return false;
    qsizetype begin = 0;
    qsizetype end = text->size();
    // U+FFFC is the object replacement character, which stands in a text for an embedded object. A
    // text of nothing but such marks and blanks trims to empty, and the picture stays the content.
    auto trimmable = [](QChar c) { return TextScan::isWhitespaceOrNewline(c) || c.unicode() == 0xFFFC; };
    while (begin < end && trimmable(text->at(begin)))
        ++begin;
    while (end > begin && trimmable(text->at(end - 1)))
        --end;
    const QString trimmed = text->mid(begin, end - begin);
    if (trimmed.isEmpty())
        return false;
    // A blank left after trimming means more than one word, which settles the answer without
    // parsing a URL.
    if (hasWhitespace(trimmed))
        return true;
    const auto url = TextScan::parseUrl(trimmed);
    // A single word such as "hello" counts as text. A lone address with a scheme does not, so a
    // picture copied together with its address remains a picture.
    return !url || url->scheme().isEmpty();
}

ClipKind ClipboardPayload::kind() const
{
    // The type's presence is enough here, even when its value is no local file and fileURLs leaves
    // it out. It comes before the film test, so a copied film file is a file, not a video.
    for (const Item& item : m_items)
        if (firstOfType(item, TypeIds::fileUrl()))
            return ClipKind::file;
    if (movie())
        return ClipKind::video;
    if (imageData())
        return ClipKind::image;
    // imageData also gives none for text with a picture, so the question is asked again: a PDF
    // rendering of copied text must not turn that text into a file.
    if (first({ TypeIds::pdf() }) && !isTextWithPicture())
        return ClipKind::file;
    // Works on the raw bytes, which spares decoding a long text whose answer is already certain.
    if (hasInnerBlank())
        return ClipKind::text;
    const auto text = this->text();
    if (!text)
        return ClipKind::text;
    // A link has no white space inside: a text with some is told apart without copying it.
    qsizetype begin = 0;
    qsizetype end = text->size();
    while (begin < end && TextScan::isWhitespaceOrNewline(text->at(begin)))
        ++begin;
    while (end > begin && TextScan::isWhitespaceOrNewline(text->at(end - 1)))
        --end;
    // The comparison with 0x20 also catches control characters that isSpace does not count as
    // blanks.
    for (qsizetype i = begin; i < end; ++i)
        if (text->at(i).unicode() <= 0x20 || text->at(i).isSpace())
            return ClipKind::text;
    const auto url = TextScan::parseUrl(text->mid(begin, end - begin));
    if (!url)
        return ClipKind::text;
    const QString scheme = url->scheme().toLower();
    // The line feed is looked for in the untrimmed text, so an address followed by one is text,
    // though its trimmed part parses as a link.
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http") || scheme == QLatin1String("mailto"))
        return text->contains(QLatin1Char('\n')) ? ClipKind::text : ClipKind::link;
    return ClipKind::text;
}

// True settles the kind as text; false settles nothing and sends kind on to the full check. "a b"
// gives true, while " a " gives false, because nothing printable follows the last blank.
bool ClipboardPayload::hasInnerBlank() const
{
    // Only for one item whose text can come from its plain text alone: when those bytes do not decode, the
    // text is none and the kind is text all the same.
    if (m_items.size() != 1 || firstOfType(m_items.first(), TypeIds::url())
        || firstOfType(m_items.first(), TypeIds::fileUrl()))
        return false;
    const Representation* plain = firstOfType(m_items.first(), TypeIds::plainText());
    if (!plain)
        return false;
    // A space or control byte with a printable ASCII character on each side lies inside the trimmed text,
    // where no link may have one. Other bytes are not judged: they may be white space themselves.
    const QByteArray& bytes = plain->data;
    // Bytes of 0x80 and above fail this test whether char is signed or not: they are either
    // negative or greater than 0x7f.
    auto printable = [](char c) { return c > 0x20 && c < 0x7f; };
    const auto first = std::find_if(bytes.begin(), bytes.end(), printable);
    if (first == bytes.end())
        return false;
    // Without the cast, a signed char would make bytes of 0x80 and above negative, and parts of
    // accented letters would pass as blanks.
    const auto blank = std::find_if(first, bytes.end(), [](char c) { return uchar(c) <= 0x20; });
    return blank != bytes.end() && std::any_of(blank, bytes.end(), printable);
}

qint64 ClipboardPayload::byteCount() const
{
    qint64 total = 0;
    for (const Item& item : m_items)
        for (const Representation& rep : item)
            total += rep.data.size();
    return total;
}

// The order of representations within an item does not change the result, since they are sorted by
// type; the order of the items does.
QString ClipboardPayload::fingerprint() const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const Item& item : m_items) {
        hash.addData(QByteArray("item:") + QByteArray::number(item.size()) + ':');
        // An application's own archive beside a picture (a painting program's layers, zipped anew with new
        // times on every request) says nothing the picture does not: the same picture copied again is the same
        // copy, whatever its archive holds. The archive is still kept and offered; only the comparison skips it.
        const bool holdsPicture
            = std::any_of(item.begin(), item.end(), [](const Representation& r) { return isImageType(r.type); });
        QList<const Representation*> sorted;
        sorted.reserve(item.size());
        for (const Representation& rep : item)
            if (!holdsPicture || !UniformType::conforms(rep.type, QStringLiteral("public.archive")))
                sorted.append(&rep);
        // Pointers are sorted so that no data is moved. The sort is stable, so two representations
        // of one type keep their order and the hash stays the same from call to call.
        std::stable_sort(sorted.begin(), sorted.end(),
            [](const Representation* a, const Representation* b) { return a->type < b->type; });
        for (const Representation* rep : sorted) {
            const QByteArray type = rep->type.toUtf8();
            // Lengths go in ahead of the contents so that neighbouring fields cannot run together.
            // Five bytes of "public.png" are introduced by "10:public.png:5:".
            hash.addData(
                QByteArray::number(type.size()) + ':' + type + ':' + QByteArray::number(rep->data.size()) + ':');
            hash.addData(rep->data);
        }
    }
    return QString::fromLatin1(hash.result().toHex());
}

// --- Stored form -------------------------------------------------------------------------------------------

namespace {
    struct PlistDeleter {
        // Nodes must be released by libplist itself; freeing the root releases the whole tree
        // below it.
        void operator()(plist_t node) const { plist_free(node); }
    };
    using PlistPtr = std::unique_ptr<void, PlistDeleter>;
} // namespace

QByteArray ClipboardPayload::encode() const
{
    // Only the root is held by a smart pointer, as a node passes to its parent when it is set or
    // appended. The items array joins the root after the loop, so a return from within the loop
    // would leak it.
    PlistPtr root(plist_new_dict());
    plist_t items = plist_new_array();
    for (const Item& item : m_items) {
        plist_t array = plist_new_array();
        for (const Representation& rep : item) {
            plist_t dict = plist_new_dict();
            plist_dict_set_item(dict, "type", plist_new_string(rep.type.toUtf8().constData()));
            plist_dict_set_item(dict, "data", plist_new_data(rep.data.constData(), uint64_t(rep.data.size())));
            plist_array_append_item(array, dict);
        }
        plist_array_append_item(items, array);
    }
    plist_dict_set_item(root.get(), "items", items);

    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &bytes, &length);
    root.reset(); // the tree holds a copy of every representation: freed before the result is copied
    QByteArray out(bytes, qsizetype(length));
    // The buffer was allocated by libplist and goes back through its own function, after the
    // QByteArray has made its copy.
    plist_to_bin_free(bytes);
    return out;
}

tl::expected<ClipboardPayload, QString> ClipboardPayload::decode(const QByteArray& stored)
{
    using Fail = tl::unexpected<QString>;
    // The parser takes a 32-bit length, so a larger size would be cut short by the cast below.
    if (stored.isEmpty() || quint64(stored.size()) > std::numeric_limits<uint32_t>::max())
        return Fail(QStringLiteral("The stored payload is not a property list."));
    // Runs on the raw bytes before the parser builds a tree from them, so whatever it reports
    // never reaches plist_from_memory. Its message is passed on as the error.
    if (const auto problem = PropertyListCheck::problem(stored, CapturePolicy::maxPayloadBytes))
        return Fail(*problem);
    plist_t raw = nullptr;
    plist_from_memory(stored.constData(), uint32_t(stored.size()), &raw);
    // Owned from here on, so each early return frees the tree. Nodes fetched from it are borrowed
    // and must not be freed on their own.
    PlistPtr root(raw);
    if (!root)
        return Fail(QStringLiteral("The stored payload is not a property list."));
    if (plist_get_node_type(root.get()) != PLIST_DICT)
        return Fail(QStringLiteral("The stored payload has no dictionary at its root."));
    plist_t items = plist_dict_get_item(root.get(), "items");
    // A missing key yields a null node, so that is tested before the node's type is read.
    if (!items || plist_get_node_type(items) != PLIST_ARRAY)
        return Fail(QStringLiteral("The stored payload has no \"items\" array."));

    QList<Item> result;
    const uint32_t itemCount = plist_array_get_size(items);
    result.reserve(itemCount);
    for (uint32_t i = 0; i < itemCount; ++i) {
        plist_t array = plist_array_get_item(items, i);
        if (plist_get_node_type(array) != PLIST_ARRAY)
            return Fail(QStringLiteral("A stored item is not an array."));
        Item item;
        const uint32_t repCount = plist_array_get_size(array);
        for (uint32_t j = 0; j < repCount; ++j) {
            plist_t dict = plist_array_get_item(array, j);
            if (plist_get_node_type(dict) != PLIST_DICT)
                return Fail(QStringLiteral("A stored representation is not a dictionary."));
            plist_t type = plist_dict_get_item(dict, "type");
            plist_t data = plist_dict_get_item(dict, "data");
            if (!type || plist_get_node_type(type) != PLIST_STRING)
                return Fail(QStringLiteral("A stored representation has no \"type\" string."));
            if (!data || plist_get_node_type(data) != PLIST_DATA)
                return Fail(QStringLiteral("A stored representation has no \"data\" value."));
            // Read with its length: the parser keeps a NUL inside a string, and its own getter aborts on one.
            uint64_t typeLength = 0;
            const char* typeText = plist_get_string_ptr(type, &typeLength);
            const QByteArrayView typeBytes(typeText, typeText ? qsizetype(typeLength) : 0);
            if (typeBytes.contains('\0'))
                return Fail(QStringLiteral("A stored representation's type holds a NUL character."));
            const QString typeString = QString::fromUtf8(typeBytes);
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(data, &length);
            // The bytes are copied out of the tree, which is freed on return while the payload
            // lives on.
            item.append(Representation { typeString, QByteArray(bytes, qsizetype(length)) });
        }
        result.append(std::move(item));
    }
    ClipboardPayload payload(std::move(result));
    // The sum over all items is held to the limit for captures: 16,777,216 bytes still pass, one
    // more fails.
    if (!CapturePolicy::withinLimit(payload.byteCount()))
        return Fail(QStringLiteral("The stored payload is larger than a capture may be."));
    return payload;
}

} // namespace velmo

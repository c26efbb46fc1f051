#include "platform/x11/X11Targets.h"

#include "platform/UniformType.h"

namespace velmo::X11Targets {

namespace {
    const QString kUtf8 = QStringLiteral("public.utf8-plain-text");
    const QString kSourceUrl = QStringLiteral("org.chromium.source-url");
    const QString kConcealed = QStringLiteral("org.nspasteboard.ConcealedType");

    // UTF-16 as the browsers write it: little-endian unless a byte-order mark says otherwise, sometimes ended
    // by a NUL.
    QString fromUtf16(const QByteArray& data)
    {
        QByteArray bytes = data;
        bool bigEndian = false;
        if (bytes.startsWith("\xfe\xff") || bytes.startsWith("\xff\xfe")) {
            bigEndian = bytes.startsWith("\xfe\xff");
            bytes.remove(0, 2);
        }
        QString text(bytes.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const auto lo = uchar(bytes[2 * i + (bigEndian ? 1 : 0)]);
            const auto hi = uchar(bytes[2 * i + (bigEndian ? 0 : 1)]);
            text[i] = QChar(char16_t(lo | (hi << 8)));
        }
        while (text.endsWith(QChar(0)))
            text.chop(1);
        return text;
    }

    QByteArray toUtf16(const QByteArray& utf8)
    {
        const QString text = QString::fromUtf8(utf8);
        QByteArray bytes;
        bytes.reserve(text.size() * 2);
        for (const QChar c : text) {
            bytes.append(char(c.unicode() & 0xff));
            bytes.append(char(c.unicode() >> 8));
        }
        return bytes;
    }

    QByteArray withoutTrailingNuls(QByteArray data)
    {
        while (data.endsWith('\0'))
            data.chop(1);
        return data;
    }
    const QList<QByteArray> kTextTargets { "UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT" };
} // namespace

bool isMetaTarget(const QByteArray& target)
{
    static const QList<QByteArray> meta { "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INCR",
        "INSERT_SELECTION", "INSERT_PROPERTY" };
    return meta.contains(target);
}

const QList<QByteArray>& sessionBoundTargets()
{
    static const QList<QByteArray> targets { "application/vnd.portal.filetransfer", "application/vnd.portal.files" };
    return targets;
}

QString typeForTarget(const QByteArray& target)
{
    // Lists of files become items; the mark of a cut is no content.
    if (target.isEmpty() || isMetaTarget(target) || fileListTargets().contains(target) || target == kdeCutSelection
        || sessionBoundTargets().contains(target))
        return {};
    if (kTextTargets.contains(target))
        return kUtf8;
    if (target == chromiumSourceUrl || target == mozillaSourceUrl)
        return kSourceUrl;
    const QString name = QString::fromLatin1(target);
    if (name.contains(QLatin1Char('/'))) {
        if (const auto type = UniformType::fromMimeType(name)) {
            // A text type the table knows only in general ("text/plain;charset=iso-8859-1") stays as named.
            if (type->identifier() != QLatin1String("public.plain-text"))
                return type->identifier();
        }
    }
    return name;
}

QList<QByteArray> targetsForType(const QString& type)
{
    if (type == kUtf8)
        return kTextTargets;
    if (type == kConcealed)
        return { kdePasswordHint };
    QList<QByteArray> targets;
    if (type == kSourceUrl)
        targets = { chromiumSourceUrl, mozillaSourceUrl };
    const auto uti = UniformType::fromIdentifier(type);
    if (uti) {
        for (const QString& mime : uti->mimeTypes())
            if (!targets.contains(mime.toLatin1()))
                targets.append(mime.toLatin1());
    }
    // A type the table does not know travels under its own name, as the target it was read from, unless it is
    // one of the program's own identifiers (its markers, the browsers' page address) or its bytes were only for
    // the session that read them.
    const QByteArray own = type.toLatin1();
    const bool internal = uti || type == kSourceUrl || own.startsWith("public.") || own.startsWith("org.nspasteboard.");
    if (!internal && !own.isEmpty() && !targets.contains(own) && !sessionBoundTargets().contains(own))
        targets.append(own);
    return targets;
}

QByteArray toTypeData(const QByteArray& target, const QByteArray& data)
{
    if (target == "STRING")
        return QString::fromLatin1(data).toUtf8();
    if (target == mozillaSourceUrl)
        return fromUtf16(data).trimmed().toUtf8();
    if (target == mozillaUrl) // the address, a line feed, the page's title
        return fromUtf16(data).section(QLatin1Char('\n'), 0, 0).trimmed().toUtf8();
    if (target == chromiumSourceUrl)
        return withoutTrailingNuls(data).trimmed();
    return data;
}

QByteArray fromTypeData(const QByteArray& target, const QByteArray& data)
{
    if (target == "STRING")
        return QString::fromUtf8(data).toLatin1(); // characters outside Latin-1 become '?'
    if (target == mozillaSourceUrl || target == mozillaUrl)
        return toUtf16(data);
    if (target == kdePasswordHint) // what the concealed marker says to other clipboard managers
        return "secret";
    return data;
}

QList<QByteArray> parseUriList(const QByteArray& data)
{
    QList<QByteArray> uris;
    for (QByteArray line : withoutTrailingNuls(data).split('\n')) {
        line = withoutTrailingNuls(line).trimmed();
        // A NUL inside a line is no URI: such a line is dropped, not cut short into another address.
        if (line.isEmpty() || line.startsWith('#') || line.contains('\0'))
            continue;
        uris.append(line);
    }
    return uris;
}

QList<QByteArray> fileListTargets() { return { uriList, gnomeCopiedFiles, mateCopiedFiles, kdeUriList }; }

QList<QByteArray> parseFileList(const QByteArray& target, const QByteArray& data)
{
    QList<QByteArray> uris = parseUriList(data);
    if ((target == gnomeCopiedFiles || target == mateCopiedFiles) && !uris.isEmpty()
        && (uris.first() == "copy" || uris.first() == "cut"))
        uris.removeFirst();
    return uris;
}

} // namespace velmo::X11Targets

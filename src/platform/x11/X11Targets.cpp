#include "platform/x11/X11Targets.h"

#include "platform/UniformType.h"

namespace velmo::X11Targets {

namespace {
    const QString kUtf8 = QStringLiteral("public.utf8-plain-text");
    const QList<QByteArray> kTextTargets { "UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT" };
} // namespace

bool isMetaTarget(const QByteArray& target)
{
    static const QList<QByteArray> meta { "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INCR",
        "INSERT_SELECTION", "INSERT_PROPERTY" };
    return meta.contains(target);
}

QString typeForTarget(const QByteArray& target)
{
    // File managers' own list of copied files repeats text/uri-list, which the program reads instead.
    if (target.isEmpty() || isMetaTarget(target) || target == uriList || target == gnomeCopiedFiles)
        return {};
    if (kTextTargets.contains(target))
        return kUtf8;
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
    QList<QByteArray> targets;
    if (const auto uti = UniformType::fromIdentifier(type)) {
        for (const QString& mime : uti->mimeTypes())
            if (!targets.contains(mime.toLatin1()))
                targets.append(mime.toLatin1());
    }
    if (targets.isEmpty() || !targets.contains(type.toLatin1()))
        targets.append(type.toLatin1());
    return targets;
}

QByteArray toTypeData(const QByteArray& target, const QByteArray& data)
{
    if (target == "STRING")
        return QString::fromLatin1(data).toUtf8();
    return data;
}

QByteArray fromTypeData(const QByteArray& target, const QByteArray& data)
{
    if (target == "STRING")
        return QString::fromUtf8(data).toLatin1(); // characters outside Latin-1 become '?'
    return data;
}

QList<QByteArray> parseUriList(const QByteArray& data)
{
    QList<QByteArray> uris;
    for (QByteArray line : data.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.contains('\0'))
            continue;
        uris.append(line);
    }
    return uris;
}

} // namespace velmo::X11Targets

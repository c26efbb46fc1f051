/*
 * Turns a clip and its presentation into the short strings a preview bubble displays. Links go
 * through itemUrl(), and title() and linkHost() both fall back to the clip's own title when that
 * yields no host. No function keeps state: each result depends on the arguments and on the helpers
 * called.
 */
#include "preview/BubbleTexts.h"

#include "cards/CardLayout.h"
#include "model/FileGroup.h"
#include "platform/PlatformTexts.h"

#include <QStringList>

namespace velmo::BubbleTexts {

std::optional<QUrl> itemUrl(const QString& preview)
{
    // An address is never megabytes long.
    if (preview.size() > 65536)
        return std::nullopt;
    const QUrl url(preview.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

std::optional<QUrl> fileUrl(const QString& preview)
{
    if (preview.size() > 65536)
        return std::nullopt;
    const QUrl url(preview, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    return url;
}

QString title(const Clip& clip, ClipPresentation kind)
{
    if (kind == ClipPresentation::link) {
        const std::optional<QUrl> url = itemUrl(clip.preview);
        // An absolute URL can lack a host, as "mailto:" addresses do; the clip's title stands in
        // then.
        return url && !url->host().isEmpty() ? url->host() : clip.title;
    }
    if (kind == ClipPresentation::files)
        return QString::number(FileGroup::count(clip.title, clip.preview)) + QStringLiteral(" files");
    return clip.title;
}

QString subtitle(const Clip& clip, ClipPresentation kind, const QDateTime& now)
{
    QStringList parts;
    parts.append(kind == ClipPresentation::files ? FileGroup::summary(FileGroup::urls(clip.preview))
                                                 : ClipPresentations::label(kind));
    parts.append(clip.source);
    parts.append(CardLayout::relativeTime(clip.lastCopied, now));
    parts.append(clip.detail);
    // QString() compares equal to any empty string, so this drops null and empty parts alike
    // before the separators go in.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

QString linkHost(const Clip& clip)
{
    const std::optional<QUrl> url = itemUrl(clip.preview);
    QString host = url && !url->host().isEmpty() ? url->host() : clip.title;
    host.remove(QStringLiteral("www."));
    return host;
}

QList<ColorRow> colorRows(const QString& preview)
{
    const quint32 value = ClipPresentations::hexValue(preview).value_or(0);
    // For 0xFF8000 the shifts give 255, 128 and 0. The HEX row pads to six digits, so 0x0000FF
    // reads "#0000FF".
    const int r = int((value >> 16) & 0xFF);
    const int g = int((value >> 8) & 0xFF);
    const int b = int(value & 0xFF);
    const CardLayout::Hsl hsl = CardLayout::hsl(r, g, b);
    return {
        { QStringLiteral("HEX"), QStringLiteral("#%1").arg(value, 6, 16, QLatin1Char('0')).toUpper() },
        { QStringLiteral("RGB"), QStringLiteral("rgb(%1, %2, %3)").arg(r).arg(g).arg(b) },
        { QStringLiteral("HSL"),
            QStringLiteral("hsl(%1, %2%, %3%)").arg(hsl.hue).arg(hsl.saturation).arg(hsl.lightness) },
        { PlatformTexts::declarativeColorLabel(), PlatformTexts::declarativeColor(r / 255.0, g / 255.0, b / 255.0) },
    };
}

} // namespace velmo::BubbleTexts

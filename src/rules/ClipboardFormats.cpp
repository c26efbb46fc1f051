#include "rules/ClipboardFormats.h"

#include "model/CapturePolicy.h"
#include "platform/UniformType.h"

namespace velmo::ClipboardFormats {

const QSet<QString>& supportedTypes()
{
    static const QSet<QString> types {
        QStringLiteral("public.utf8-plain-text"),
        QStringLiteral("public.utf16-plain-text"),
        QStringLiteral("public.utf16-external-plain-text"),
        QStringLiteral("public.url"),
        QStringLiteral("public.url-name"),
        QStringLiteral("public.file-url"),
        QStringLiteral("public.rtf"),
        QStringLiteral("com.apple.flat-rtfd"),
        QStringLiteral("public.html"),
        QStringLiteral("com.adobe.pdf"),
        QStringLiteral("org.chromium.source-url"),
    };
    return types;
}

bool isImage(const QString& type) { return UniformType::conforms(type, QStringLiteral("public.image")); }

bool isMovie(const QString& type) { return UniformType::conforms(type, QStringLiteral("public.movie")); }

bool supports(const QString& type) { return supportedTypes().contains(type) || isImage(type) || isMovie(type); }

bool isOfficeFormat(const QString& type)
{
    // Renderings of the selection as pictures, which the kept picture stands for.
    static const QStringList pictures { QStringLiteral("gdimetafile"), QStringLiteral("emf"), QStringLiteral("wmf"),
        QStringLiteral("bitmap"), QStringLiteral("svbx"), QStringLiteral("svxb") };
    static const QStringList suites { QStringLiteral("application/x-openoffice-"),
        QStringLiteral("application/x-libreoffice-") };
    for (const QString& prefix : suites) {
        if (!type.startsWith(prefix))
            continue;
        const QString format = type.mid(prefix.size()).section(QLatin1Char(';'), 0, 0);
        return !format.isEmpty() && !pictures.contains(format);
    }
    return false;
}

bool isAppFormat(const QString& type)
{
    static const QSet<QString> ignored {
        QStringLiteral("org.chromium.internal.source-rfh-token"),
        QStringLiteral("com.apple.icns"),
        QStringLiteral("com.apple.finder.node"),
        QStringLiteral("com.apple.pasteboard.state"),
    };
    if (supports(type))
        return false;
    if (isOfficeFormat(type))
        return true;
    if (!type.contains(QLatin1Char('.')) || type.contains(QLatin1Char(' ')))
        return false;
    if (type.startsWith(QLatin1String("dyn.")))
        return false;
    if (type.contains(QLatin1String("promise"), Qt::CaseInsensitive))
        return false;
    if (CapturePolicy::blockedTypes().contains(type) || ignored.contains(type))
        return false;
    return true;
}

} // namespace velmo::ClipboardFormats

/*
 * Maps an application identifier to the export format proposed for it, and formats to and from
 * their stored texts. recommended() looks the lower-cased identifier up in fixed tables; for a
 * browser it answers none, which sends the caller to webFormat(). That choice lives in the
 * settings under webFormatKey, written by setWebFormat() in the spelling of rawValue(). Nothing
 * here changes after its first use except the settings store passed in.
 */
#include "moodboard/MoodboardFormat.h"

#include "platform/SettingsStore.h"

#include <QStringList>

namespace velmo::MoodboardFormats {

namespace {

    // Design tools that take layered documents, by exact identifier.
    const QSet<QString>& moodboardLayerTools()
    {
        // Entries must be lower case, because recommended() lowers the identifier before the
        // lookup; one with a capital would never match. The static is built once, on first use,
        // and only read afterwards.
        static const QSet<QString> tools {
            QStringLiteral("com.figma.desktop"),
            QStringLiteral("com.bohemiancoding.sketch3"),
            QStringLiteral("com.framer.electron"),
            QStringLiteral("com.framer.desktop"),
            QStringLiteral("com.lunacy.app"),
            QStringLiteral("io.penpot.app"),
            QStringLiteral("org.inkscape.inkscape"),
            QStringLiteral("inkscape"),
            QStringLiteral("com.github.akira-ux.akira"),
            QStringLiteral("figma-linux"),
            QStringLiteral("io.github.figma_linux.figma_linux"),
            QStringLiteral("penpot"),
        };
        return tools;
    }

    // Illustration and layout applications whose later versions keep the prefix.
    const QStringList& moodboardPdfPrefixes()
    {
        // Compared with startsWith(), so "com.adobe.indesign" also covers an identifier that
        // continues after it.
        static const QStringList prefixes {
            QStringLiteral("com.adobe.illustrator"),
            QStringLiteral("com.adobe.indesign"),
            QStringLiteral("com.seriflabs.affinitydesigner"),
            QStringLiteral("com.seriflabs.affinitypublisher"),
        };
        return prefixes;
    }

    // Page, slide and viewer applications, by exact identifier.
    const QSet<QString>& moodboardPdfApplications()
    {
        static const QSet<QString> applications {
            QStringLiteral("com.apple.iwork.keynote"),
            QStringLiteral("com.apple.iwork.pages"),
            QStringLiteral("com.apple.freeform"),
            QStringLiteral("com.apple.preview"),
            QStringLiteral("libreoffice-impress"),
            QStringLiteral("libreoffice-writer"),
            QStringLiteral("libreoffice-draw"),
            QStringLiteral("scribus"),
            QStringLiteral("net.scribus.scribus"),
            QStringLiteral("org.gnome.evince"),
            QStringLiteral("org.kde.okular"),
            QStringLiteral("org.gnome.papers"),
        };
        return applications;
    }

} // namespace

QString rawValue(MoodboardFormat format)
{
    // There is no default label, so that compilers can warn when a new format is left out.
    switch (format) {
    case MoodboardFormat::image:
        return QStringLiteral("image");
    case MoodboardFormat::pdf:
        return QStringLiteral("pdf");
    case MoodboardFormat::layers:
        return QStringLiteral("layers");
    }
    // Reached only by a value outside the enumerators, which is then stored as an image.
    return QStringLiteral("image");
}

std::optional<MoodboardFormat> fromRaw(const QString& text)
{
    // Comparing with rawValue() keeps both directions in step. The match is case-sensitive: "pdf"
    // is found, "PDF" gives none.
    for (const MoodboardFormat format : { MoodboardFormat::image, MoodboardFormat::pdf, MoodboardFormat::layers })
        if (text == rawValue(format))
            return format;
    return std::nullopt;
}

const QSet<QString>& browsers()
{
    // Membership here turns a recommendation into none, so adding an identifier hands that
    // application over to the remembered web format.
    static const QSet<QString> ids {
        QStringLiteral("com.apple.safari"),
        QStringLiteral("com.google.chrome"),
        QStringLiteral("com.brave.browser"),
        QStringLiteral("company.thebrowser.browser"),
        QStringLiteral("org.mozilla.firefox"),
        QStringLiteral("com.microsoft.edgemac"),
        QStringLiteral("com.operasoftware.opera"),
        QStringLiteral("com.vivaldi.vivaldi"),
        QStringLiteral("app.zen-browser.zen"),
        QStringLiteral("com.kagi.kagimacos"),
        QStringLiteral("firefox"),
        QStringLiteral("firefox-esr"),
        QStringLiteral("chromium"),
        QStringLiteral("chromium-browser"),
        QStringLiteral("google-chrome"),
        QStringLiteral("brave-browser"),
        QStringLiteral("microsoft-edge"),
        QStringLiteral("vivaldi-stable"),
        QStringLiteral("opera"),
        QStringLiteral("org.gnome.epiphany"),
        QStringLiteral("org.kde.falkon"),
        QStringLiteral("librewolf"),
        QStringLiteral("io.gitlab.librewolf-community"),
        QStringLiteral("app.zen_browser.zen"),
    };
    return ids;
}

std::optional<MoodboardFormat> recommended(const std::optional<QString>& applicationId)
{
    // No known target is answered with a definite image, not with none, so the remembered web
    // format stays out of it.
    if (!applicationId)
        return MoodboardFormat::image;
    const QString id = applicationId->toLower();
    if (moodboardLayerTools().contains(id))
        return MoodboardFormat::layers;
    // A set lookup cannot match prefixes, so this short list is walked in full.
    for (const QString& prefix : moodboardPdfPrefixes())
        if (id.startsWith(prefix))
            return MoodboardFormat::pdf;
    if (moodboardPdfApplications().contains(id))
        return MoodboardFormat::pdf;
    if (browsers().contains(id))
        return std::nullopt;
    // An identifier in none of the tables ends here, so an unknown application gets a picture.
    return MoodboardFormat::image;
}

MoodboardFormat webFormat(const SettingsStore& defaults)
{
    // A missing value equals neither text and falls through to image, as does an unknown one;
    // fromRaw() would answer none for it.
    const auto stored = defaults.stringValue(QString::fromLatin1(webFormatKey));
    if (stored == QStringLiteral("pdf"))
        return MoodboardFormat::pdf;
    if (stored == QStringLiteral("layers"))
        return MoodboardFormat::layers;
    return MoodboardFormat::image;
}

bool setWebFormat(SettingsStore& defaults, MoodboardFormat format)
{
    // Written through rawValue(), so that webFormat() reads the same format back.
    return defaults.setValue(QString::fromLatin1(webFormatKey), rawValue(format));
}

} // namespace velmo::MoodboardFormats

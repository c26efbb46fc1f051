#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace velmo {

// A known pasteboard/file type: its dotted identifier ("public.png"), the identifiers it conforms to,
// its file-name extensions and MIME types. One static table serves every lookup; unknown identifiers
// give no type, so every conformance test on them is false. Immutable and safe on any thread.
class UniformType {
public:
    // The type named by a dotted identifier, or none when the table does not know it.
    static std::optional<UniformType> fromIdentifier(const QString& identifier);
    // The first type with this file-name extension (compared without case) that conforms to `conformingTo`.
    // An empty extension gives none.
    static std::optional<UniformType> fromFilenameExtension(
        const QString& extension, const QString& conformingTo = QStringLiteral("public.data"));
    // The type for a MIME type ("image/png", "text/plain;charset=utf-8"); parameters other than the
    // charset of text types are ignored.
    static std::optional<UniformType> fromMimeType(const QString& mimeType);

    // Convenience: does the type named by `identifier` conform to `parent`? False for unknown identifiers.
    static bool conforms(const QString& identifier, const QString& parent);

    QString identifier() const;
    // True when this type is `parent` or descends from it through the conformance graph.
    bool conformsTo(const QString& parent) const;
    QString preferredFilenameExtension() const; // empty when the type has none
    QStringList filenameExtensions() const;
    QString preferredMimeType() const; // empty when the type has none
    QStringList mimeTypes() const;

    bool operator==(const UniformType& other) const { return m_index == other.m_index; }

private:
    explicit UniformType(int index)
        : m_index(index)
    {
    }
    int m_index;
};

// Identifiers of the types the program handles by name, spelled once.
namespace TypeIds {
    inline QString plainText() { return QStringLiteral("public.utf8-plain-text"); }
    inline QString url() { return QStringLiteral("public.url"); }
    inline QString fileUrl() { return QStringLiteral("public.file-url"); }
    inline QString html() { return QStringLiteral("public.html"); }
    inline QString rtf() { return QStringLiteral("public.rtf"); }
    inline QString flatRtfd() { return QStringLiteral("com.apple.flat-rtfd"); }
    inline QString pdf() { return QStringLiteral("com.adobe.pdf"); }
    inline QString png() { return QStringLiteral("public.png"); }
    inline QString tiff() { return QStringLiteral("public.tiff"); }
    inline QString icns() { return QStringLiteral("com.apple.icns"); }
} // namespace TypeIds

} // namespace velmo

#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <optional>
#include <variant>

namespace velmo {

// Writes the rich forms of a clipboard write made of several items: an RTF document of text runs (body or
// code font, links) and embedded pictures, and the HTML pieces that go with it (escaped text blocks, one
// item's exported document, the body of a foreign document, the links a document may carry). Pure functions;
// any thread.
class RichTextWriter {
public:
    struct TextRun {
        QString text;
        bool code = false;
        QString link;
    };
    struct PictureRun {
        QByteArray data; // PNG or JPEG bytes
        bool jpeg = false;
        QSize pixels;
        QSize shown;
    };
    using Run = std::variant<TextRun, PictureRun>;

    // The opening of every HTML document written here.
    static QString metaCharset();
    // The runs as one RTF document; pictures keep their bytes, sized in twips.
    static QByteArray rtfDocument(const QList<Run>& runs);
    // Text with the HTML special characters escaped.
    static QString escaped(QString text);
    // Plain text as an HTML block that keeps its line breaks and spaces.
    static QString escapedBlock(const QString& text);
    // The HTML document written for one item's rich text (a link around it when the run has one).
    static QString htmlExport(const TextRun& run);
    // The part of an HTML document that goes inside another document.
    static QString htmlBody(const QString& html);
    // The address a text names when it may be written as a link: http, https and mailto only (a javascript:
    // or data: link would run in the reader's view), fully encoded; none otherwise.
    static std::optional<QString> linkAddress(const QString& text);
};

} // namespace velmo

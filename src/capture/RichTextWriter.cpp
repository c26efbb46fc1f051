/*
 * Builds the RTF and HTML forms of clipboard text by hand, and cuts foreign HTML or a typed
 * address down to what may be embedded. Text bound for RTF passes through one escaping routine
 * that leaves nothing but ASCII, while escapedBlock() and htmlExport() both build on escaped().
 * Nothing is kept between calls, so their order does not matter.
 */
#include "capture/RichTextWriter.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace velmo {

namespace {

    void appendRtfText(QByteArray& out, const QString& text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            const char16_t u = c.unicode();
            // The CR of a CRLF pair is dropped and its LF writes the break, so the pair gives one
            // \line; a lone CR still gives its own.
            if (u == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                continue;
            if (u == u'\n' || u == u'\r')
                out += "\\line\n";
            else if (u == u'\t')
                out += "\\tab ";
            else if (u == u'\\' || u == u'{' || u == u'}') {
                out += '\\';
                out += char(u);
            } else if (u < 0x20)
                continue;
            else if (u < 0x80)
                out += char(u);
            else
                out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }

} // namespace

QString RichTextWriter::metaCharset() { return QStringLiteral("<meta charset=\"utf-8\">"); }

QByteArray RichTextWriter::rtfDocument(const QList<Run>& runs)
{
    // Font 0 serves body text and font 1 code. \fs counts half-points, so 26 is 13 points and 24
    // is 12.
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl{\\f0\\fswiss Sans;}{\\f1\\fmodern "
                     "Monospace;}}\n\\f0\\fs26 ";
    for (const Run& run : runs) {
        if (const auto* text = std::get_if<TextRun>(&run)) {
            out += text->code ? "{\\f1\\fs24 " : "{\\f0\\fs26 ";
            if (!text->link.isEmpty()) {
                out += "{\\field{\\*\\fldinst{HYPERLINK \"";
                QString link = text->link;
                // A quote inside the address would end the quoted HYPERLINK argument early;
                // backslashes and braces are left to appendRtfText().
                link.remove(u'"');
                appendRtfText(out, link);
                out += "\"}}{\\fldrslt{";
                appendRtfText(out, text->text);
                out += "}}}";
            } else {
                appendRtfText(out, text->text);
            }
            out += '}';
        } else {
            const auto& picture = std::get<PictureRun>(run);
            // Sizes in twips: 20 per point.
            out += "{\\pict" + QByteArray(picture.jpeg ? "\\jpegblip" : "\\pngblip") + "\\picw"
                + QByteArray::number(picture.pixels.width()) + "\\pich" + QByteArray::number(picture.pixels.height())
                + "\\picwgoal" + QByteArray::number(picture.shown.width() * 20) + "\\pichgoal"
                + QByteArray::number(picture.shown.height() * 20) + "\n" + picture.data.toHex() + "}";
        }
    }
    out += "}";
    return out;
}

QString RichTextWriter::escaped(QString text)
{
    // The ampersand must go first: done last, it would turn the &lt; just written into &amp;lt;.
    // Quotes are left alone, so a caller that puts the result in an attribute replaces them
    // itself, as htmlExport() does.
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    return text;
}

QString RichTextWriter::escapedBlock(const QString& text)
{
    QString body = escaped(text);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(u'\n', QStringLiteral("<br>"));
    return QStringLiteral("<div style=\"white-space:pre-wrap\">") + body + QStringLiteral("</div>");
}

QString RichTextWriter::htmlExport(const TextRun& run)
{
    QString body = escaped(run.text);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(u'\n', QStringLiteral("<br>"));
    if (!run.link.isEmpty())
        body = QStringLiteral("<a href=\"") + escaped(run.link).replace(u'"', QStringLiteral("&quot;"))
            + QStringLiteral("\">") + body + QStringLiteral("</a>");
    return QStringLiteral("<!DOCTYPE html><html><head>") + metaCharset() + QStringLiteral("</head><body><p>") + body
        + QStringLiteral("</p></body></html>");
}

QString RichTextWriter::htmlBody(const QString& html)
{
    QString body;
    const qsizetype open = html.indexOf(QStringLiteral("<body"), 0, Qt::CaseInsensitive);
    const qsizetype close = open >= 0 ? html.indexOf(u'>', open) : -1;
    if (open >= 0 && close >= 0) {
        body = html.mid(close + 1);
        // When there is no closing tag, everything after the opening tag is kept.
        const qsizetype end = body.lastIndexOf(QStringLiteral("</body>"), -1, Qt::CaseInsensitive);
        if (end >= 0)
            body.truncate(end);
    } else {
        static const QRegularExpression head(
            QStringLiteral("<head>[\\s\\S]*?</head>"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression meta(QStringLiteral("<meta[^>]*>"), QRegularExpression::CaseInsensitiveOption);
        body = html;
        body.remove(head);
        body.remove(meta);
    }
    body.remove(QStringLiteral("<!--StartFragment-->"));
    body.remove(QStringLiteral("<!--EndFragment-->"));
    return body;
}

std::optional<QString> RichTextWriter::linkAddress(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    static const QStringList linkSchemes { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto") };
    // Plain words parse as a relative URL with an empty scheme, so "hello" is turned down by the
    // scheme list, not by isValid().
    if (!url.isValid() || !linkSchemes.contains(url.scheme(), Qt::CaseInsensitive))
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

} // namespace velmo

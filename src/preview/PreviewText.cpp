/*
 * Measures prose and builds the text documents that the bubble's text view shows. Each builder
 * fills and formats a fresh document with undo switched off, then turns undo on, so the first undo
 * step is the user's own and not the filling. `show` then hands the document to the view and
 * disposes of the one it replaces. `measure` uses the same font and line gap as `proseDocument`,
 * so a change to one has to be made in the other.
 */
#include "preview/PreviewText.h"

#include "cards/CodeHighlighter.h"
#include "theme/ThemeFonts.h"

#include <QFontMetricsF>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QThread>

namespace velmo::PreviewText {

QFont proseFont() { return ThemeFonts::system(proseSize); }

qreal measure(const QString& text, qreal width, qreal stopAt)
{
    const QFont font = proseFont();
    const QFontMetricsF metrics(font);
    const qreal lineHeight = metrics.lineSpacing() + proseLineSpacing;
    qreal height = 0;
    qsizetype start = 0;
    // The `<=` lets the empty paragraph after a final line break count: "a\n" has size 2, so the
    // loop runs at 0 and again at 2 and gives two lines. An empty text gives one.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        QTextLayout layout(text.mid(start, end - start), font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
            // A very long paragraph stops being laid out here. The result is then just some height
            // above `stopAt`, not the full height, so callers may only compare it with the limit.
            if (height + lines * lineHeight > stopAt)
                break;
        }
        layout.endLayout();
        // An empty paragraph still takes up one line.
        height += std::max(lines, 1) * lineHeight;
        if (height > stopAt)
            return height;
        start = end + 1;
    }
    return height;
}

QTextDocument* proseDocument(const QString& text, const QFont& font, QThread* thread)
{
    auto* doc = new QTextDocument;
    doc->setDefaultFont(font);
    doc->setUndoRedoEnabled(false);
    doc->setPlainText(text);
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat block;
    // `LineDistanceHeight` adds the gap to the natural line height, which matches the sum in
    // `measure`.
    block.setLineHeight(proseLineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(block);
    doc->setUndoRedoEnabled(true);
    // Done last, as Qt lets an object be moved only from the thread it lives in; after this the
    // document belongs to `thread`.
    if (thread && thread != QThread::currentThread())
        doc->moveToThread(thread);
    return doc;
}

QTextDocument* highlightedDocument(const QString& text, int limit)
{
    const HighlightedCode code = CodeHighlighter::highlight(text, limit, codeSize, false);
    auto* doc = new QTextDocument;
    doc->setDefaultFont(code.font);
    doc->setUndoRedoEnabled(false);
    doc->setPlainText(code.text);
    QTextCursor cursor(doc);
    QTextCharFormat base;
    // The base colour goes on first, so that text outside the highlighted ranges has it and the
    // ranges can override it. Their positions count in `code.text`, which is why that text fills
    // the document and not `text`.
    base.setForeground(CodeHighlighter::baseColor());
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(base);
    for (const QTextLayout::FormatRange& range : code.formats) {
        cursor.setPosition(range.start);
        cursor.setPosition(range.start + range.length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(range.format);
    }
    doc->setUndoRedoEnabled(true);
    return doc;
}

QColor uniformCodeColor() { return QColor::fromRgbF(0.84f, 0.86f, 0.90f, 1.0f); }

QTextDocument* uniformCodeDocument(const QString& text)
{
    auto* doc = new QTextDocument;
    doc->setDefaultFont(ThemeFonts::monospaced(codeSize));
    doc->setUndoRedoEnabled(false);
    doc->setPlainText(text);
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setForeground(uniformCodeColor());
    cursor.mergeCharFormat(format);
    doc->setUndoRedoEnabled(true);
    return doc;
}

void show(QTextEdit& view, QTextDocument* document)
{
    // `setDocument` may itself delete the earlier document, and the guarded pointer then turns
    // null, which prevents a second delete below.
    QPointer<QTextDocument> old = view.document();
    document->setParent(&view);
    // The margin belongs to the document, not the view, so the one set by the bubble's layout is
    // carried over.
    const qreal margin = old ? old->documentMargin() : 4;
    document->setDocumentMargin(margin);
    view.setDocument(document);
    // Typing continues in the look of the text's start.
    QTextCursor start(document);
    view.setCurrentCharFormat(start.charFormat());
    // Only a document that the view owns is deleted; showing the same document again keeps it.
    if (old && old != document && old->parent() == &view)
        delete old.data();
}

} // namespace velmo::PreviewText

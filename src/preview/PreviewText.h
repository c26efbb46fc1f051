#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QTextDocument;
class QTextEdit;
class QThread;

namespace velmo {

// How the bubble sets text: prose in the 15-point system font with 6 points between lines, code in the
// 12.5-point fixed font coloured by the card's highlighter, and the measure of prose that sizes the bubble.
// Documents are filled before a view shows them, so that the view lays out only what it draws; prose
// documents may be made on any thread, the rest on the GUI thread.
namespace PreviewText {

    inline constexpr qreal proseSize = 15;
    inline constexpr qreal proseLineSpacing = 6;
    inline constexpr qreal codeSize = 12.5;

    QFont proseFont();
    // The height of `text` laid out as prose `width` wide; measuring stops once it passes `stopAt`.
    qreal measure(const QString& text, qreal width, qreal stopAt);

    // A new document without parent, owned by the caller, in `font` (the prose font when none is given: read
    // the font on the GUI thread and pass it when the document is made on another); made on another thread
    // it is handed to `thread`.
    QTextDocument* proseDocument(const QString& text, const QFont& font = proseFont(), QThread* thread = nullptr);
    // The first `limit` characters coloured.
    QTextDocument* highlightedDocument(const QString& text, int limit);
    // All of the text in the fixed font and one colour, so that every character stays editable.
    QTextDocument* uniformCodeDocument(const QString& text);
    QColor uniformCodeColor();

    // Shows `document` in the view, which takes it over; the view's earlier document goes.
    void show(QTextEdit& view, QTextDocument* document);

} // namespace PreviewText

} // namespace velmo

#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;
class QWidget;

namespace velmo::Keycap {

// The small rounded key picture of shortcuts and typed abbreviations.
const QFont& font();
// Width: the text's width rounded up plus 10, at least 18; height 18.
QSizeF size(const QString& text);
// Draws the key in `rect`: the plain form (wash, hairline, secondary text) or the emphasized one (accent, white).
void draw(QPainter& painter, const QString& text, const QRectF& rect, bool emphasized, const QWidget* view);

} // namespace velmo::Keycap

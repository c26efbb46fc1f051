#pragma once

#include "theme/AdaptiveColor.h"

#include <QLabel>
#include <optional>

namespace velmo {

// A text label in a palette colour resolved for its view at drawing time. On one line the text is cut at
// its tail with an ellipsis when too wide (in either writing direction); with word wrap on it wraps. GUI
// thread.
class ThemeLabel final : public QLabel {
    Q_OBJECT
public:
    ThemeLabel(const QString& text, const QFont& font, const AdaptiveColor& color, QWidget* parent = nullptr);
    // A fixed colour instead of a palette colour.
    void setFixedColor(const QColor& color);
    // Another palette colour (the fixed colour no longer applies).
    void setColor(const AdaptiveColor& color);
    QColor color() const;
    // The text as drawn at the present width (one line only).
    QString shownText() const;
    // A text of parts joined by `separator` ("17 items · Recording"): on a line too short for it whole, whole
    // parts give way from its end before the first part is cut.
    void setPartSeparator(const QString& separator);
    // The width of the text's first part, the least that shows it whole.
    int firstPartWidth() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AdaptiveColor m_color;
    std::optional<QColor> m_fixed;
    QString m_separator;
};

} // namespace velmo

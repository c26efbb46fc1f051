#pragma once

#include <QWidget>

namespace velmo {

// The backdrop behind the three-row header of a side shelf, so that the header stays legible over cards that
// scroll beneath it: a solid fill in the shelf's colour, a hairline along its bottom edge and a soft band that
// fades out below it. It never takes the pointer: clicks reach the cards and controls under and over it. It
// starts fully transparent; the owner fades it in and out. GUI thread.
class HeaderBackdrop final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 130;
    // The soft band hangs this far below the widget's bottom edge, inside the widget's own rectangle.
    static constexpr int kFade = 14;

    explicit HeaderBackdrop(QWidget* parent = nullptr);
    // The solid area's colour and the hairline's colour now.
    QColor fillColor() const;
    QColor lineColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

} // namespace velmo

#pragma once

#include <QImage>
#include <QWidget>

namespace velmo {

class PixelPicker;

// One screen's overlay during a full-screen colour pick: the screen's frozen image at its exact size (one
// captured pixel on one device pixel), a loupe over it and the instruction pill near the top. GUI thread.
class ScreenOverlay final : public QWidget {
    Q_OBJECT
public:
    static QString hint();
    // The hint for at most `width` points of text in `font`: one line when it fits, else broken after its " · "
    // separators into as few lines as fit, so that a narrow screen shows all of it.
    static QStringList hintLines(const QFont& font, int width);

    // `geometry` is the screen's in global coordinates; `topInset` the height of a panel along its top.
    ScreenOverlay(const QRect& geometry, int topInset, const QImage& image);

    PixelPicker* picker() const { return m_picker; }
    QWidget* pill() const { return m_pill; }
    QImage image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placePill();

    QImage m_image;
    int m_topInset;
    PixelPicker* m_picker;
    QWidget* m_pill;
};

} // namespace velmo

#pragma once

#include <QWidget>

namespace velmo {

class MascotView;

// The logo of the shelf's toolbar: the live mascot followed by the drawn wordmark; compact, only the mascot.
// The artwork lies on a board of 70.074 by 20 units whose left 20 units the live mascot covers. GUI thread.
class LogoView final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kArtWidth = 70.074;
    static constexpr qreal kArtHeight = 20;

    explicit LogoView(QWidget* parent = nullptr);

    MascotView* mascot() const { return m_mascot; }
    bool isCompact() const { return m_compact; }
    void setCompact(bool compact);
    // Whether the dark artwork is shown (night or a dark appearance).
    bool darkArtwork() const;

    // Draws the whole artwork in board units (0..70.074 by 0..20), light or dark.
    static void drawArtwork(QPainter& p, bool dark);

    QSize sizeHint() const override { return { 70, 20 }; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void place();

    MascotView* m_mascot;
    bool m_compact = false;
};

} // namespace velmo

#pragma once

#include "theme/AdaptiveColor.h"

#include <QImage>
#include <QWidget>
#include <optional>

namespace velmo {

// A picture fitted into the view with its proportions kept, on a rounded (radius 10) background: the wash
// colour behind images, black behind videos. The eyedropper picks from image(). GUI thread.
class BubblePicture final : public QWidget {
    Q_OBJECT
public:
    explicit BubblePicture(std::optional<QColor> background = std::nullopt, QWidget* parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    // Where the picture is drawn inside the view.
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    std::optional<QColor> m_background;
};

} // namespace velmo

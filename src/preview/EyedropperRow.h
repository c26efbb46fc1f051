#pragma once

#include <QWidget>

namespace velmo {

class PaletteStrip;
class VelmoButton;

// The palette row under a picture in the preview bubble: the strip of colour chips and the eyedropper button
// beside it. GUI thread.
class EyedropperRow final : public QWidget {
    Q_OBJECT
public:
    explicit EyedropperRow(QWidget* parent = nullptr);

    PaletteStrip* strip() const { return m_strip; }
    VelmoButton* dropperButton() const { return m_dropper; }

private:
    PaletteStrip* m_strip;
    VelmoButton* m_dropper;
};

} // namespace velmo

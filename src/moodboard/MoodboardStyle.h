#pragma once

#include "moodboard/MoodboardOptions.h"

#include <QColor>
#include <QFont>

namespace velmo {

// The colours and fonts a board is drawn and written with. Font sizes are in board points, set as pixel
// sizes so that a board measures and draws alike on every device. Stateless; any thread.
namespace MoodboardStyle {
    QColor boardFill(MoodboardOptions::Background background);
    QColor cardFill(MoodboardOptions::Background background);
    QColor strongText(MoodboardOptions::Background background);
    QColor softText(MoodboardOptions::Background background);
    QColor linkHost();

    QFont noteFont();
    QFont codeFont();
    QFont titleFont();
    QFont boardTitleFont();
    QFont subtitleFont();
    QFont captionFont();
    QFont paletteHeadingFont();
    QFont swatchCodeFont();
    QFont linkHostFont();
    QFont colourCodeFont();
    // Makes every font above once, from the desktop's fonts; called on the GUI thread before the first render
    // elsewhere, since the desktop's fonts are asked of the GUI.
    void prepareFonts();

    // A colour as 0xRRGGBB, channels rounded half away from zero.
    quint32 value(const QColor& color);
    // "#" and six upper-case hexadecimal digits of the low 24 bits.
    QString hex(quint32 rgb);
    // 0.2126 r + 0.7152 g + 0.0722 b, channels 0…1.
    double luminance(quint32 rgb);
    // The luminance is above 0.6, told in whole numbers so that #999999 (exactly 0.6) is not pale.
    bool isPale(quint32 rgb);
    // The code label on a colour tile: dark grey at 0.85 on a pale colour (luminance above 0.6), else white
    // at 0.92.
    QColor colourLabel(quint32 rgb);
    // The subtitle under a board title: "12 items · made with Velmo".
    QString subtitle(int itemCount);
} // namespace MoodboardStyle

} // namespace velmo

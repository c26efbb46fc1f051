/*
 * Supplies the colours, fonts and small texts a board is drawn with, and the colour arithmetic
 * behind them. Colours depend on the chosen background, except the link host's and the label on a
 * colour tile, which follows the tile's own brightness. Fonts are built on first use from the
 * system's general or fixed-width font and then kept, so a Qt GUI application must exist before
 * the first call.
 */
#include "moodboard/MoodboardStyle.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace velmo::MoodboardStyle {

namespace {

    QColor moodboardGrey(double level) { return QColor::fromRgbF(float(level), float(level), float(level)); }

    QFont moodboardFont(int pixelSize, QFont::Weight weight, bool mono)
    {
        QFont font = QFontDatabase::systemFont(mono ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
        // Sized in pixels, not points, so that text keeps its proportion to the board's geometry
        // whatever the resolution of the device.
        font.setPixelSize(pixelSize);
        font.setWeight(weight);
        return font;
    }

} // namespace

QColor boardFill(MoodboardOptions::Background background)
{
    switch (background) {
    case MoodboardOptions::Background::light:
        return QColor(0xFF, 0xFF, 0xFF);
    case MoodboardOptions::Background::paper:
        return QColor(0xF3, 0xEF, 0xE7);
    case MoodboardOptions::Background::dark:
        return QColor(0x14, 0x15, 0x18);
    }
    // Only a value outside the enumerators gets here; the switch has no default, so compilers can
    // warn when a new background lacks its case.
    return Qt::white;
}

QColor cardFill(MoodboardOptions::Background background)
{
    switch (background) {
    case MoodboardOptions::Background::light:
        return moodboardGrey(0.965);
    case MoodboardOptions::Background::paper:
        return QColor::fromRgbF(0.98f, 0.97f, 0.94f);
    case MoodboardOptions::Background::dark:
        return moodboardGrey(0.13);
    }
    return Qt::white;
}

QColor strongText(MoodboardOptions::Background background)
{
    // Light and paper share the dark text; only the dark background turns it pale.
    return moodboardGrey(background == MoodboardOptions::Background::dark ? 0.94 : 0.1);
}

QColor softText(MoodboardOptions::Background background)
{
    return moodboardGrey(background == MoodboardOptions::Background::dark ? 0.62 : 0.42);
}

QColor linkHost() { return QColor::fromRgbF(0.34f, 0.49f, 0.99f); }

// The three tile fonts are made once and shared.
QFont noteFont()
{
    // A local static is initialised once even when several threads call at the same time, and
    // returning by value gives callers a cheap, implicitly shared copy they can alter without
    // touching this one.
    static const QFont font = moodboardFont(21, QFont::Normal, false);
    return font;
}

QFont codeFont()
{
    static const QFont font = moodboardFont(17, QFont::Normal, true);
    return font;
}

QFont titleFont()
{
    static const QFont font = moodboardFont(20, QFont::DemiBold, false);
    return font;
}

QFont boardTitleFont()
{
    static const QFont font = [] {
        QFont f = moodboardFont(34, QFont::Bold, false);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
        return f;
    }();
    return font;
}

QFont subtitleFont()
{
    static const QFont font = moodboardFont(16, QFont::Normal, false);
    return font;
}

QFont captionFont()
{
    static const QFont font = moodboardFont(15, QFont::Medium, false);
    return font;
}

QFont paletteHeadingFont()
{
    static const QFont font = [] {
        QFont f = moodboardFont(15, QFont::DemiBold, false);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        return f;
    }();
    return font;
}

QFont swatchCodeFont()
{
    static const QFont font = moodboardFont(14, QFont::Medium, true);
    return font;
}

QFont linkHostFont()
{
    static const QFont font = moodboardFont(16, QFont::Medium, false);
    return font;
}

QFont colourCodeFont()
{
    static const QFont font = moodboardFont(19, QFont::DemiBold, true);
    return font;
}

// Calling each getter creates its static font, and asking for the height makes Qt load the font
// behind it, so the first render does not pay for that. A new font getter has to be added to this
// list to be covered.
void prepareFonts()
{
    for (const QFont& font : { noteFont(), codeFont(), titleFont(), boardTitleFont(), subtitleFont(), captionFont(),
             paletteHeadingFont(), swatchCodeFont(), linkHostFont(), colourCodeFont() })
        (void)QFontMetricsF(font).height();
}

quint32 value(const QColor& color)
{
    const QColor rgb = color.toRgb();
    // Channels are clamped because extended colours can lie outside 0 to 1, and rounded rather
    // than truncated: 0.94 * 255 = 239.7 becomes 240.
    const auto channel = [](float c) { return quint32(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
    return (channel(rgb.redF()) << 16) | (channel(rgb.greenF()) << 8) | channel(rgb.blueF());
}

// The mask drops a possible alpha byte, and padding keeps six digits: 0xFF gives "#0000FF".
QString hex(quint32 rgb) { return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper(); }

double luminance(quint32 rgb)
{
    const double r = ((rgb >> 16) & 0xFF) / 255.0;
    const double g = ((rgb >> 8) & 0xFF) / 255.0;
    const double b = (rgb & 0xFF) / 255.0;
    // The weights add up to 1, so the result runs from 0 for black to 1 for white. The channels
    // are weighted as stored, without undoing the sRGB curve.
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

bool isPale(quint32 rgb)
{
    const quint64 weighted = 2126 * ((rgb >> 16) & 0xFF) + 7152 * ((rgb >> 8) & 0xFF) + 722 * (rgb & 0xFF);
    // The same weights times 10000, so the limit of 1530000 stands for a luminance of 0.6, free of
    // rounding at the border. Grey 0x999999 gives 153 * 10000, exactly the limit, and is not pale;
    // 0x9A9A9A is.
    return weighted > 6 * 255 * 1000;
}

QColor colourLabel(quint32 rgb)
{
    return isPale(rgb) ? QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.85f) : QColor::fromRgbF(1, 1, 1, 0.92f);
}

QString subtitle(int itemCount)
{
    // Only a count of 1 is singular: 0 gives "0 items".
    return QString::number(itemCount) + QStringLiteral(" item") + (itemCount == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" · made with Velmo");
}

} // namespace velmo::MoodboardStyle

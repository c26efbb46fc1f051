/*
 * Builds the palette from sRGB components between 0 and 1. The fixed colours make a new QColor per
 * call, while the adaptive ones return a reference to a function-local static, built on first use
 * and kept until the program ends. That makes them usable from another file's static initialisers
 * and lets callers hold the reference.
 */
#include "theme/Colors.h"

namespace velmo::Colors {

namespace {
    QColor rgb(double r, double g, double b, double a = 1.0) { return QColor::fromRgbF(r, g, b, a); }
    QColor grey(double w, double a = 1.0) { return QColor::fromRgbF(w, w, w, a); }
    QColor blue(double a)
    {
        // velmoBlue() returns by value, so changing the alpha here leaves the accent itself as it
        // is.
        QColor c = velmoBlue();
        c.setAlphaF(a);
        return c;
    }
} // namespace

QColor velmoBlue() { return rgb(0.341, 0.486, 0.988); }

// Expands to a whole function, so uses take no semicolon. Commas inside rgb(...) don't split the
// arguments, because the parentheses shield them. The colour expressions run once, on the first
// call.
#define VELMO_ADAPTIVE(name, light, dark, night)                                                                       \
    const AdaptiveColor& name()                                                                                        \
    {                                                                                                                  \
        static const AdaptiveColor c = adaptive(light, dark, night);                                                   \
        return c;                                                                                                      \
    }

// Columns read light, dark, night. An omitted alpha means opaque.
VELMO_ADAPTIVE(velmoInk, rgb(0.067, 0.078, 0.118), grey(0.95), rgb(0.933, 0.949, 1.0))
VELMO_ADAPTIVE(velmoSecondary, grey(0.24), rgb(0.66, 0.69, 0.74), rgb(0.627, 0.675, 0.8))
// Under Increase Contrast tertiary text reads at 4.5:1 or more on cards, canvases and the shelf in every look.
const AdaptiveColor& velmoTertiaryContrast()
{
    // Further from the background than velmoTertiary in each look: darker in light (0.33 against
    // 0.36), brighter in dark (green 0.58 against 0.5).
    static const AdaptiveColor c = adaptive(grey(0.33), rgb(0.55, 0.58, 0.63), rgb(0.5, 0.55, 0.69));
    return c;
}

const AdaptiveColor& velmoTertiary()
{
    // Asking for the contrast colour here builds it first, and its address stays valid because it
    // is a static too.
    static const AdaptiveColor c
        = adaptive(grey(0.36), rgb(0.47, 0.5, 0.55), rgb(0.439, 0.486, 0.62), &velmoTertiaryContrast());
    return c;
}
VELMO_ADAPTIVE(velmoCard, rgb(1, 1, 1), rgb(0.137, 0.149, 0.176), rgb(0.075, 0.102, 0.188))
VELMO_ADAPTIVE(velmoCardLine, rgb(0.06, 0.1, 0.25, 0.085), grey(1.0, 0.075), rgb(0.659, 0.745, 1.0, 0.13))
VELMO_ADAPTIVE(velmoShelfSolid, rgb(0.952, 0.96, 0.98), rgb(0.097, 0.106, 0.133), rgb(0.051, 0.075, 0.157))
VELMO_ADAPTIVE(velmoCanvas, rgb(0.957, 0.961, 0.973), rgb(0.09, 0.098, 0.118), rgb(0.043, 0.063, 0.133))
VELMO_ADAPTIVE(velmoWash, rgb(0.1, 0.16, 0.36, 0.05), grey(1.0, 0.065), rgb(0.588, 0.686, 1.0, 0.075))
VELMO_ADAPTIVE(velmoWashStrong, rgb(0.1, 0.16, 0.36, 0.085), grey(1.0, 0.11), rgb(0.588, 0.686, 1.0, 0.13))
VELMO_ADAPTIVE(velmoLine, rgb(0.06, 0.1, 0.25, 0.1), grey(1.0, 0.1), rgb(0.659, 0.745, 1.0, 0.12))
VELMO_ADAPTIVE(velmoAccentText, rgb(0.2, 0.33, 0.86), rgb(0.56, 0.65, 1.0), rgb(0.573, 0.667, 1.0))
VELMO_ADAPTIVE(velmoFreshPlate, blue(0.07), blue(0.14), blue(0.07))
VELMO_ADAPTIVE(velmoFreshPlateEdge, blue(0.22), blue(0.22), blue(0.16))
VELMO_ADAPTIVE(velmoAccentSoft, blue(0.12), blue(0.22), rgb(0.439, 0.557, 1.0, 0.22))
VELMO_ADAPTIVE(velmoCodeBackground, rgb(0.075, 0.094, 0.157), rgb(0.075, 0.082, 0.1), rgb(0.031, 0.047, 0.11, 0.78))
VELMO_ADAPTIVE(velmoShadow, rgb(0.1, 0.14, 0.3), rgb(0, 0, 0), rgb(0.008, 0.016, 0.055))

#undef VELMO_ADAPTIVE

QColor velmoGlassLight() { return rgb(0.985, 0.99, 1.0, 0.7); }
QColor velmoPaper() { return rgb(0.995, 0.99, 0.982, 0.96); }
QColor velmoGlass() { return rgb(0.165, 0.22, 0.4, 0.46); }

QColor systemRed() { return rgb(1.0, 0.231, 0.188); }
QColor systemGreen() { return rgb(0.204, 0.78, 0.349); }

} // namespace velmo::Colors

/*
 * Checks that SymbolImages finds and draws symbols by name. Each name in the table must resolve to
 * an icon name and draw in one ink colour, unusable input must give a null picture, and a lookup
 * without an icon theme must fail only for symbols that come from the theme. Pictures are judged
 * by their pixels, through opaquePixels. The last test changes QIcon's search paths, which the
 * whole process shares, so it has to put them back.
 */
#include "support/ThemeFixture.h"

#include "theme/SymbolImages.h"

#include <QIcon>
#include <QPixmapCache>

using namespace velmo;
using namespace velmo::test;

namespace {

// Every symbol name the program's windows use.
const char* const kUsedSymbols[] = { "app.dashed", "arrow.down.circle", "arrow.triangle.2.circlepath",
    "arrow.up.forward.app", "bell", "bell.fill", "bell.slash", "bookmark", "bookmark.fill", "bookmark.slash",
    "calendar", "camera.viewfinder", "checkmark", "checkmark.circle", "checkmark.circle.fill", "chevron.down",
    "chevron.left", "chevron.right", "chevron.left.forwardslash.chevron.right", "clock", "doc", "doc.on.clipboard",
    "doc.on.doc", "doc.text", "drop", "ellipsis", "eraser", "exclamationmark.triangle.fill", "eye", "eyedropper",
    "face.smiling", "folder", "hand.raised.fill", "keyboard", "keyboard.badge.ellipsis", "line.3.horizontal.decrease",
    "line.3.horizontal.decrease.circle.fill", "link", "lock.fill", "lock.open", "magnifyingglass", "moon",
    "pause.circle", "pencil", "photo", "pin", "pin.slash", "play.circle", "play.fill", "play.rectangle", "plus",
    "power", "rectangle.bottomthird.inset.filled", "slider.horizontal.3", "square.and.arrow.down", "square.grid.2x2",
    "square.grid.3x2", "square.stack", "square.stack.3d.up", "square.stack.3d.up.fill", "stop.circle", "swatchpalette",
    "text.below.photo", "textformat", "trash", "trash.slash", "tray.full", "xmark", "xmark.circle.fill", "gearshape",
    "wand.and.stars", "sparkles", "command", "hand.raised", "info.circle", "speaker.fill", "speaker.wave.3.fill",
    "folder.fill", "arrow.right", "exclamationmark.circle.fill", "minus.circle.fill", "safari", "arrow.up.right",
    "pause.fill", "text.redaction", "arrow.down.right.and.arrow.up.left", "briefcase", "checkmark.seal", "list.bullet",
    "character.bubble" };

// Leaves seen untouched when no pixel is nearly solid, so a caller that passes a default QColor
// can tell from isValid() whether a colour was found.
int opaquePixels(const QImage& image, QColor* seen = nullptr)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The two limits differ on purpose: a soft edge pixel of alpha 120 counts as drawn,
            // but its colour is not sampled, because only nearly solid pixels show the ink
            // reliably.
            if (c.alpha() > 60)
                ++n;
            if (c.alpha() > 240 && seen)
                *seen = c;
        }
    return n;
}

class Symbols : public ThemeFixture { };

} // namespace

TEST_F(Symbols, EveryUsedNameResolvesToAOneColourIcon)
{
    // Drawn past Qt's pixmap cache (whose flush timer would wake an idle program), which keeps its size.
    const int cacheLimit = QPixmapCache::cacheLimit();
    const QColor colours[] = { QColor(20, 20, 30), QColor(240, 240, 250) }; // the light and the dark ink
    for (const char* name : kUsedSymbols) {
        ASSERT_FALSE(SymbolImages::iconName(QString::fromLatin1(name)).isEmpty()) << name;
        for (const QColor& colour : colours) {
            const QImage image = SymbolImages::symbolImage(QString::fromLatin1(name), 14, colour);
            ASSERT_FALSE(image.isNull()) << name;
            EXPECT_EQ(image.size(), QSize(14, 14)) << name;
            QColor seen;
            // A 14 by 14 picture has 196 pixels; five drawn ones are enough, so thin symbols pass
            // and an empty picture fails.
            EXPECT_GT(opaquePixels(image, &seen), 4) << name;
            // A very thin symbol may have no pixel above alpha 240. Its colour is then not
            // compared, as an invalid QColor would read as black.
            if (seen.isValid()) {
                // The three channel differences are added up: (22, 18, 31) against the ink (20,
                // 20, 30) gives 2 + 2 + 1 = 5 and passes.
                EXPECT_LE(std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green())
                        + std::abs(seen.blue() - colour.blue()),
                    6)
                    << name;
            }
        }
    }
    // Equal counts catch a symbol that SymbolImages knows and the table lacks. A name listed twice
    // in the table would upset the count.
    EXPECT_EQ(SymbolImages::knownSymbols().size(), int(std::size(kUsedSymbols)));
    EXPECT_EQ(QPixmapCache::cacheLimit(), cacheLimit);
}

TEST_F(Symbols, UnknownNamesAndBadSizesGiveNothing)
{
    EXPECT_TRUE(SymbolImages::symbolImage(QStringLiteral("no.such.symbol"), 14, Qt::black).isNull());
    EXPECT_TRUE(SymbolImages::symbolImage(QString(), 14, Qt::black).isNull());
    EXPECT_TRUE(SymbolImages::symbolImage(QStringLiteral("trash"), 0, Qt::black).isNull());
    EXPECT_TRUE(SymbolImages::symbolImage(QStringLiteral("trash"), -3, Qt::black).isNull());
    // NaN compares false with every number, so a plain "size <= 0" test would let it through; it
    // needs its own case.
    EXPECT_TRUE(SymbolImages::symbolImage(QStringLiteral("trash"), std::nan(""), Qt::black).isNull());
    // A larger picture for a high-density screen.
    const QImage big = SymbolImages::symbolImage(QStringLiteral("trash"), 14, Qt::black, 2.0);
    EXPECT_EQ(big.size(), QSize(28, 28));
}

TEST_F(Symbols, WithoutAnyIconThemeThemedNamesGiveNothingAndOurOwnStillDraw)
{
    // The first lookup adds the desktop's icon folders; take them away only after that.
    ASSERT_FALSE(SymbolImages::symbolImage(QStringLiteral("magnifyingglass"), 14, Qt::black).isNull());
    // Saved after the first lookup, so the list already holds the folders which that lookup added.
    const QStringList paths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths({ QStringLiteral("/nonexistent") });
    // Same name, size and colour as the lookup above: a picture remembered across the change of
    // paths would fail here.
    EXPECT_TRUE(SymbolImages::symbolImage(QStringLiteral("magnifyingglass"), 14, Qt::black).isNull());
    EXPECT_FALSE(SymbolImages::symbolImage(QStringLiteral("pin.slash"), 14, Qt::black).isNull());
    // Only EXPECT checks stand between the change and this line. They carry on after a failure, so
    // the paths are restored either way.
    QIcon::setThemeSearchPaths(paths);
    EXPECT_FALSE(SymbolImages::symbolImage(QStringLiteral("magnifyingglass"), 14, Qt::black).isNull());
}

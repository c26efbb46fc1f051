/*
 * Checks a key's picture both through the static measuring and drawing functions and through the
 * widget, whose size hint must match the measured size.
 */
#include "support/ThemeFixture.h"

#include "theme/Colors.h"
#include "theme/Keycap.h"
#include "theme/KeycapView.h"
#include "theme/ViewAppearance.h"

#include <QPainter>
#include <cmath>

using namespace velmo;
using namespace velmo::test;

namespace {
class Keycaps : public ThemeFixture { };
}

TEST_F(Keycaps, SizeFollowsTheText)
{
    EXPECT_EQ(Keycap::size(QString()), QSizeF(18, 18));
    const QString text = QStringLiteral("Ctrl+Shift+F");
    // A text 70.2 wide is rounded up to 71 and gets 10 of padding, so 81. Below 18 the width stops
    // shrinking, which keeps an empty key square.
    const qreal w = std::ceil(QFontMetricsF(Keycap::font()).horizontalAdvance(text));
    EXPECT_EQ(Keycap::size(text), QSizeF(std::max<qreal>(w + 10, 18), 18));
    EXPECT_EQ(Keycap::font().pointSizeF(), 10.5);
    KeycapView view(text);
    EXPECT_EQ(view.sizeHint(), QSize(int(w) + 10, 18));
}

TEST_F(Keycaps, DrawsAtItsOwnSizeInTheTopLeftCorner)
{
    KeycapView view(QStringLiteral("↵"));
    view.resize(60, 40);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::RenderFlags()); // without the window background
    // The key is at least 18 by 18, so (9, 9) lies within it, while y = 30 is below its 18 of
    // height.
    EXPECT_GT(image.pixelColor(9, 9).alpha(), 0); // inside the key
    EXPECT_EQ(image.pixelColor(40, 30).alpha(), 0); // outside it: nothing
}

TEST_F(Keycaps, EveryLookRedrawsWithItsColours)
{
    KeycapView view(QStringLiteral("Esc"));
    view.resize(view.sizeHint());
    QList<QImage> pictures;
    for (const char* look : kLooks) {
        VelmoTheme::apply(QString::fromLatin1(look));
        pictures.append(view.grab().toImage());
    }
    // Reads three pictures, so kLooks must hold at least three looks.
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
    // The emphasized key is the accent colour with white text.
    QImage image(40, 18, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    QPainter p(&image);
    Keycap::draw(p, QStringLiteral("ab"), QRectF(0, 0, 40, 18), true, nullptr);
    p.end();
    EXPECT_EQ(image.pixelColor(3, 9).rgb(), Colors::velmoBlue().rgb());
}

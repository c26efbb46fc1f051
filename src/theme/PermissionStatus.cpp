/*
 * Shows one of two faces in the same place: a child pill button while permission is missing, or a
 * painted check mark and word once it is granted. setGranted() switches between them, and
 * sizeHint() and paintEvent() follow the same flag. A press on the pill only emits
 * allowRequested(); the flag stays as it is until the owner calls setGranted().
 */
#include "theme/PermissionStatus.h"

#include "theme/Colors.h"
#include "theme/PillButton.h"
#include "theme/SymbolImages.h"
#include "theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace velmo {

namespace {
    const QString kAllowed = QStringLiteral("Allowed");
    constexpr qreal kIcon = 14;
    constexpr qreal kGap = 5;
}

PermissionStatus::PermissionStatus(bool granted, QWidget* parent)
    : QWidget(parent)
    , m_granted(granted)
    , m_allow(new PillButton(QStringLiteral("Allow…"), true, false, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_allow, 0, Qt::AlignRight | Qt::AlignVCenter);
    connect(m_allow, &QAbstractButton::clicked, this, &PermissionStatus::allowRequested);
    setFont(ThemeFonts::system(12.5, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Called for its side effects: it sets the pill's first visibility and the accessible name.
    setGranted(granted);
}

void PermissionStatus::setGranted(bool granted)
{
    m_granted = granted;
    m_allow->setVisible(!granted);
    // The word is painted, not a child label, so assistive tools learn it from this name. When not
    // granted, the pill carries its own.
    setAccessibleName(granted ? kAllowed : QString());
    // The two faces differ in width and the size policy is fixed, so the layout must ask for the
    // size again.
    updateGeometry();
    update();
}

QSize PermissionStatus::sizeHint() const
{
    if (!m_granted)
        return m_allow->sizeHint();
    // Must match the sums in paintEvent(). With a word 50 wide: 14 + 5 + 50 + 2 = 71, and painting
    // starts at 71 - 69 - 1 = 1, leaving 1 free on each side.
    return QSize(int(std::ceil(kIcon + kGap + QFontMetricsF(font()).horizontalAdvance(kAllowed))) + 2, 30);
}

void PermissionStatus::paintEvent(QPaintEvent*)
{
    if (!m_granted)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor green = Colors::systemGreen();
    const qreal textWidth = QFontMetricsF(font()).horizontalAdvance(kAllowed);
    const qreal x = width() - (kIcon + kGap + textWidth) - 1;
    const QImage icon
        = SymbolImages::symbolImage(QStringLiteral("checkmark.circle.fill"), kIcon, green, devicePixelRatioF());
    // Without an icon the word keeps its place and its gap.
    if (!icon.isNull())
        p.drawImage(QRectF(x, (height() - kIcon) / 2, kIcon, kIcon), icon);
    p.setFont(font());
    p.setPen(green);
    p.drawText(QRectF(x + kIcon + kGap, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, kAllowed);
}

} // namespace velmo

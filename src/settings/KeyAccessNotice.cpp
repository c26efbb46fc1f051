/*
 * Shows a warning row with a button and passes the button's click on as a signal; asking for
 * access is left to whoever connects to it. The constructor builds the row and calls restyle() for
 * the colours, and changeEvent() calls it again when the palette or style changes.
 */
#include "settings/KeyAccessNotice.h"

#include "platform/PlatformTexts.h"
#include "theme/PillButton.h"
#include "theme/SettingsPalette.h"
#include "theme/SymbolImages.h"
#include "theme/ThemeFonts.h"
#include "theme/ViewAppearance.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace velmo {

QColor KeyAccessNotice::orange() { return QColor(255, 149, 0); }

KeyAccessNotice::KeyAccessNotice(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    m_symbol = new QLabel;
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_text = new QLabel(text);
    m_text->setWordWrap(true);
    m_text->setFont(ThemeFonts::system(12));
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    // This adds to the row's spacing of 10, so the button stands 18 from the text.
    row->addSpacing(8);
    m_button = new PillButton(PlatformTexts::keyAccessNoticeButton(), false, false);
    connect(m_button, &QAbstractButton::clicked, this, &KeyAccessNotice::accessRequested);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    restyle();
}

// Needs both labels to exist, hence the call at the end of the constructor. The style sheet is set
// on the child label, so the resulting style change goes to that label and does not re-enter this
// widget's changeEvent().
void KeyAccessNotice::restyle()
{
    m_symbol->setPixmap(QPixmap::fromImage(
        SymbolImages::symbolImage(QStringLiteral("exclamationmark.triangle.fill"), 14, orange(), devicePixelRatioF())));
    m_text->setStyleSheet(QStringLiteral("color: %1;")
                              .arg(ViewAppearance::resolved(this, SettingsPalette::secondary()).name(QColor::HexArgb)));
}

void KeyAccessNotice::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
}

void KeyAccessNotice::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The symbol's orange at a tenth of its opacity, so the background behind the notice shows
    // through.
    QColor fill = orange();
    fill.setAlphaF(0.10f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 9, 9);
}

} // namespace velmo

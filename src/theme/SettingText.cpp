#include "theme/SettingText.h"

#include "theme/SettingsPalette.h"
#include "theme/ThemeFonts.h"
#include "theme/ViewAppearance.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace velmo {

SettingText::SettingText(const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_detail(new QLabel(detail, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_title->setFont(ThemeFonts::system(14, QFont::DemiBold));
    m_title->setTextFormat(Qt::PlainText);
    m_detail->setFont(ThemeFonts::system(12.5));
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setWordWrap(true);
    m_detail->setAlignment(Qt::AlignLeft | Qt::AlignTop); // extra height stays below the text
    // The wrapped detail's height follows its width (the policy set here must keep that), so that a card is as
    // tall as its text at the card's width rather than at the narrower width of its size hint.
    QSizePolicy detailPolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    detailPolicy.setHeightForWidth(true);
    m_detail->setSizePolicy(detailPolicy);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
    if (detail.isEmpty()) // no empty line and no spacing
        m_detail->hide();
    restyle();
}

void SettingText::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void SettingText::restyle()
{
    QPalette p = m_detail->palette();
    p.setColor(QPalette::WindowText, ViewAppearance::resolved(this, SettingsPalette::secondary()));
    m_detail->setPalette(p);
}

} // namespace velmo

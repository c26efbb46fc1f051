#include "onboarding/OnboardingPage.h"

#include "theme/SettingsPalette.h"
#include "theme/ThemeFonts.h"
#include "theme/ViewAppearance.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace velmo {

namespace {
    QFont onboardingTitleFont()
    {
        QFont font = ThemeFonts::system(26, QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
        return font;
    }
    QFont onboardingSubtitleFont() { return ThemeFonts::system(13.5); }
    constexpr int kOnboardingTitleGap = 10;
    constexpr int kOnboardingVisualGap = 44;
    constexpr int kOnboardingSubtitleWidth = 420;
} // namespace

OnboardingPage::OnboardingPage(const QString& title, const QString& subtitle, QWidget* visual, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_subtitle(subtitle)
    , m_visual(visual)
{
    if (m_visual) {
        m_visual->setParent(this);
        // A note that wraps to more lines asks for a new layout: the box follows it.
        m_visual->installEventFilter(this);
    }
    // The title and subtitle are painted: assistive technology reads them as the page's name and description.
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
}

int OnboardingPage::titleHeight() { return QFontMetrics(onboardingTitleFont()).height(); }

int OnboardingPage::blockHeight()
{
    return titleHeight() + kOnboardingTitleGap + subtitleBoxHeight + kOnboardingVisualGap + visualBoxHeight;
}

int OnboardingPage::visualHeight() const
{
    if (!m_visual || !m_visual->hasHeightForWidth())
        return visualBoxHeight;
    const int width = std::min(m_visual->maximumWidth(), this->width());
    const int room = height() - titleHeight() - kOnboardingTitleGap - subtitleBoxHeight - kOnboardingVisualGap;
    return std::clamp(m_visual->heightForWidth(width), visualBoxHeight, std::max(visualBoxHeight, room));
}

int OnboardingPage::blockTop() const
{
    const int block = blockHeight() - visualBoxHeight + visualHeight();
    return std::max(0, (height() - block) / 2);
}

QRect OnboardingPage::titleRect() const { return QRect(0, blockTop(), width(), titleHeight()); }

QRect OnboardingPage::subtitleBox() const
{
    const int w = std::min(kOnboardingSubtitleWidth, width());
    return QRect((width() - w) / 2, titleRect().bottom() + 1 + kOnboardingTitleGap, w, subtitleBoxHeight);
}

QRect OnboardingPage::visualBox() const
{
    return QRect(0, subtitleBox().bottom() + 1 + kOnboardingVisualGap, width(), visualHeight());
}

void OnboardingPage::resizeEvent(QResizeEvent*) { placeVisual(); }

bool OnboardingPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only a change of the height the visual needs moves the block: a visual that lays itself out again as it
    // animates (a demo that types) would otherwise have the whole page placed and drawn again at every frame.
    if (watched == m_visual && event->type() == QEvent::LayoutRequest && visualHeight() != m_placedVisualHeight) {
        placeVisual();
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void OnboardingPage::placeVisual()
{
    if (!m_visual)
        return;
    // The visual keeps its own size, centred across the box and hanging from its top.
    const QRect box = visualBox();
    m_placedVisualHeight = box.height();
    QSize size = m_visual->sizeHint().boundedTo(box.size());
    if (m_visual->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding)
        size.setWidth(box.width());
    if (m_visual->sizePolicy().verticalPolicy() == QSizePolicy::Expanding)
        size.setHeight(box.height());
    size = size.expandedTo(m_visual->minimumSize()).boundedTo(m_visual->maximumSize()).boundedTo(box.size());
    m_visual->setGeometry(box.x() + (box.width() - size.width()) / 2, box.y(), size.width(), size.height());
}

void OnboardingPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(ViewAppearance::resolved(this, SettingsPalette::ink()));
    painter.setFont(onboardingTitleFont());
    painter.drawText(titleRect(), Qt::AlignHCenter | Qt::AlignTop, m_title);

    // The subtitle's lines, centred, with 2 of extra spacing, from the top of its box.
    const QRect box = subtitleBox();
    QTextLayout layout(m_subtitle, onboardingSubtitleFont());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0, y));
        y += line.height() + 2;
    }
    layout.endLayout();
    painter.setPen(ViewAppearance::resolved(this, SettingsPalette::secondary()));
    layout.draw(&painter, box.topLeft());
}

} // namespace velmo

/*
 * Both constructors end in build, which sets two labels beside one control; the first constructor
 * makes the switch itself, while the second leaves m_switch null, so toggle() gives null for such
 * a row.
 */
#include "onboarding/OnboardingChoice.h"

#include "theme/SettingsPalette.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoSwitch.h"
#include "theme/ViewAppearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmo {

OnboardingChoice::OnboardingChoice(const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent)
{
    m_switch = new VelmoSwitch(QString(), this);
    m_switch->setAccessibleName(title);
    build(title, detail, m_switch);
}

OnboardingChoice::OnboardingChoice(const QString& title, const QString& detail, QWidget* control, QWidget* parent)
    : QWidget(parent)
{
    build(title, detail, control);
}

void OnboardingChoice::build(const QString& title, const QString& detail, QWidget* control)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* heading = new QLabel(title, this);
    heading->setFont(ThemeFonts::system(13.5, QFont::DemiBold));
    // One palette serves both labels: setPalette keeps its own copy, so changing WindowText again
    // for the detail leaves the heading in ink.
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, ViewAppearance::resolved(this, SettingsPalette::ink()));
    heading->setPalette(palette);
    m_detail = new QLabel(detail, this);
    m_detail->setFont(ThemeFonts::system(12));
    m_detail->setWordWrap(true);
    palette.setColor(QPalette::WindowText, ViewAppearance::resolved(this, SettingsPalette::secondary()));
    m_detail->setPalette(palette);
    column->addWidget(heading);
    column->addWidget(m_detail);
    // Stretch 1 against the control's 0 hands spare width to the text, which holds the control at
    // the trailing end.
    row->addLayout(column, 1);
    // The row becomes the control's parent, so a caller's widget is destroyed with it.
    control->setParent(this);
    row->addWidget(control, 0, Qt::AlignVCenter);
}

void OnboardingChoice::setDetail(const QString& detail) { m_detail->setText(detail); }

} // namespace velmo

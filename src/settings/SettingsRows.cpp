#include "settings/SettingsRows.h"

#include "theme/SettingText.h"
#include "theme/VelmoSwitch.h"

#include <QHBoxLayout>
#include <QLabel>

namespace velmo::SettingsRows {

QWidget* switchRow(SettingText* text, VelmoSwitch* control)
{
    // The switch is heard by its row's title: the title beside it is a label no screen reader ties to it.
    control->setAccessibleName(text->title()->text());
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(text, 1);
    control->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(128,128,128,60); border: none;"));
    return line;
}

} // namespace velmo::SettingsRows

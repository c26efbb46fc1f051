#pragma once

#include <QFrame>
#include <QWidget>

namespace velmo {

class SettingText;
class VelmoSwitch;

// The rows the settings pages build their cards from. GUI thread.
namespace SettingsRows {

    // A title with its detail on the left and a switch on the right.
    QWidget* switchRow(SettingText* text, VelmoSwitch* control);
    // A hairline between two rows of one card.
    QFrame* divider();

} // namespace SettingsRows

} // namespace velmo

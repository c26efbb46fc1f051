#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace velmo {

class ChoiceGroup;
class PillButton;
class SegmentedControl;
class SettingText;
class SettingsView;
class SoftButton;
class VelmoSwitch;

// The General section: history on or off, open at login, the tray and taskbar icons, the appearance tiles
// and the glass variant, how long unsaved items stay, and erasing the history. Every control writes straight
// into its owner; refresh() shows the owners' values again. GUI thread.
class GeneralPage final : public QWidget {
    Q_OBJECT
public:
    static const QStringList& appearances();
    static const QList<int>& retentionChoices();
    // "Night Glass" for "night", otherwise the value capitalised.
    static QString appearanceLabel(const QString& value);
    // "1 day", "7 days".
    static QString daysLabel(int days);

    explicit GeneralPage(SettingsView& view, QWidget* parent = nullptr);

    void refresh();

    VelmoSwitch* captureSwitch() const { return m_capture; }
    SettingText* captureText() const { return m_captureText; }
    VelmoSwitch* loginSwitch() const { return m_login; }
    QLabel* loginError() const { return m_loginError; }
    VelmoSwitch* menuBarSwitch() const { return m_menuBar; }
    SettingText* menuBarText() const { return m_menuBarText; }
    VelmoSwitch* dockSwitch() const { return m_dock; }
    SoftButton* appearanceTile(int index) const { return m_tiles.value(index); }
    // The glass items: shown only for the light and system appearances.
    QWidget* glassItems() const { return m_glass; }
    SettingText* glassText() const { return m_glassText; }
    SegmentedControl* glassChoice() const { return m_glassChoice; }
    SegmentedControl* retentionChoice() const { return m_retention; }
    PillButton* eraseButton() const { return m_erase; }

private:
    SettingsView& m_view;
    VelmoSwitch* m_capture;
    SettingText* m_captureText;
    VelmoSwitch* m_login;
    QLabel* m_loginError;
    VelmoSwitch* m_menuBar;
    SettingText* m_menuBarText;
    VelmoSwitch* m_dock;
    QList<SoftButton*> m_tiles;
    // The tiles as a radio group: Tab stops on the chosen look.
    ChoiceGroup* m_tileChoice = nullptr;
    QWidget* m_glass;
    SettingText* m_glassText;
    SegmentedControl* m_glassChoice;
    SegmentedControl* m_retention;
    PillButton* m_erase;
};

} // namespace velmo

#pragma once

#include "model/Board.h"
#include "rules/CaptureRules.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace velmo {

class PillButton;
class SettingsView;
class SlidingRows;
class VelmoSwitch;

// The Rules section: edits the capture rules and nothing else: three switches, the texts that stop a copy
// from being kept, the applications whose copies are forgotten sooner and those whose copies go straight onto
// a pinboard (chosen from the installed applications). Every change is made on a copy of the rules and
// assigned back whole. GUI thread.
class RulesPage final : public QWidget {
    Q_OBJECT
public:
    // The choices of the forget-sooner menus: minutes and label.
    struct Lifetime {
        int minutes;
        QString label;
    };
    static const QList<Lifetime>& lifetimes();
    static constexpr int newRetentionMinutes = 60;

    // The text without spaces and tabs at either end (line breaks stay).
    static QString trimmed(const QString& text);
    // False only for a text wrapped in slashes (at least 3 characters, trimmed) whose inside does not compile
    // as a regular expression.
    static bool patternIsValid(const QString& text);
    // The rules with the trimmed text appended to the skip patterns; none when it is empty, invalid or already
    // listed (compared exactly).
    static std::optional<CaptureRules> addingPattern(const CaptureRules& rules, const QString& text);
    // The rules with the application forgotten after 60 minutes; none when it is listed already or the ID
    // cannot be an application's.
    static std::optional<CaptureRules> addingRetention(
        const CaptureRules& rules, const QString& sourceID, const QString& name);
    // The rules with the application pinned to the first pinboard; none without pinboards or with an ID that
    // cannot be an application's.
    static std::optional<CaptureRules> addingAutoPin(
        const CaptureRules& rules, const QString& sourceID, const QString& name, const QList<Board>& boards);

    explicit RulesPage(SettingsView& view, QWidget* parent = nullptr);

    void refresh();
    // Adds the field's text (Return and "Add").
    void addPattern();
    // "Add App…" of the forget-sooner or the auto-pin card: opens the application chooser.
    enum class AppList { retention, autoPin };
    void pickApp(AppList list);

    VelmoSwitch* ruleSwitch(int index) const { return m_switches.value(index); }
    QLineEdit* patternField() const { return m_pattern; }
    PillButton* addButton() const { return m_add; }
    QLabel* invalidText() const { return m_invalid; }
    // The rows of the three lists, top to bottom (rows on their way out not counted), and the lists.
    QList<QWidget*> patternRows() const;
    QList<QWidget*> retentionRows() const;
    QList<QWidget*> autoPinRows() const;
    SlidingRows* patternList() const { return m_patternList; }
    SlidingRows* retentionList() const { return m_retentionList; }
    SlidingRows* autoPinList() const { return m_autoPinList; }
    PillButton* addRetentionButton() const { return m_addRetention; }
    PillButton* addAutoPinButton() const { return m_addAutoPin; }
    QLabel* noBoardsHint() const { return m_noBoards; }

private:
    void patternEdited();
    void rebuildLists();
    QWidget* patternRow(const QString& entry);
    QWidget* retentionRow(const CaptureRules::AppRetention& entry);
    QWidget* autoPinRow(const CaptureRules::AutoPin& entry);
    QLabel* appIcon(const QString& sourceID);
    void setRules(const CaptureRules& rules);

    SettingsView& m_view;
    QList<VelmoSwitch*> m_switches;
    QLineEdit* m_pattern;
    PillButton* m_add;
    QLabel* m_invalid;
    SlidingRows* m_patternList;
    SlidingRows* m_retentionList;
    SlidingRows* m_autoPinList;
    PillButton* m_addRetention;
    PillButton* m_addAutoPin;
    QLabel* m_noBoards;
};

} // namespace velmo

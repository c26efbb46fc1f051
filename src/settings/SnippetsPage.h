#pragma once

#include "model/Snippet.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace velmo {

class KeyAccessNotice;
class SlidingRow;
class SlidingRows;
class RemoveButton;
class SettingText;
class SettingsView;
class VelmoSwitch;

// The Snippets section: text-shortcut expansion on or off with its key-access notice, and the list of
// shortcuts, one row per abbreviation with the titles it pastes, each removable. The switch writes into the
// preferences; the list is the model's and removal goes through it. GUI thread.
class SnippetsPage final : public QWidget {
    Q_OBJECT
public:
    // The shortcuts that share one abbreviation (compared as whole texts), in the model's order.
    struct Group {
        QString abbreviation;
        QList<Snippet> items;
    };
    static QList<Group> groups(const QList<Snippet>& snippets);
    // The titles joined with " → ".
    static QString titles(const Group& group);
    // "<n> items" for more than one item; empty otherwise.
    static QString countText(const Group& group);

    explicit SnippetsPage(SettingsView& view, QWidget* parent = nullptr);

    void refresh();

    VelmoSwitch* expansionSwitch() const { return m_switch; }
    KeyAccessNotice* notice() const { return m_notice; }
    // Whether the notice is shown, or on its way in (it slides in and out under the switch).
    bool noticeShown() const;
    SettingText* listText() const { return m_listText; }
    // One row per group, in order.
    // The rows shown and staying, top to bottom.
    QList<QWidget*> rows() const;
    RemoveButton* removeButton(int row) const;
    QLabel* footnote() const { return m_footnote; }

private:
    void rebuildRows();
    QWidget* row(const Group& group);

    SettingsView& m_view;
    VelmoSwitch* m_switch;
    KeyAccessNotice* m_notice;
    SlidingRow* m_noticeRow;
    SettingText* m_listText;
    SlidingRows* m_list;
    QLabel* m_footnote;
};

} // namespace velmo

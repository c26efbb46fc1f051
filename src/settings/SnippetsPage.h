#pragma once

#include "model/Snippet.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace velmo {

class KeyAccessNotice;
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
    SettingText* listText() const { return m_listText; }
    // One row per group, in order.
    const QList<QWidget*>& rows() const { return m_rows; }
    RemoveButton* removeButton(int row) const;
    QLabel* footnote() const { return m_footnote; }

private:
    void rebuildRows();
    QWidget* row(const Group& group);

    SettingsView& m_view;
    VelmoSwitch* m_switch;
    KeyAccessNotice* m_notice;
    SettingText* m_listText;
    QVBoxLayout* m_list;
    QList<QWidget*> m_rows;
    QList<Snippet> m_shown;
    QLabel* m_footnote;
};

} // namespace velmo

#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace velmo {

class ChoiceGroup;
class KeyAccessNotice;
class SlidingRow;
class SegmentedControl;
class SettingText;
class SettingsView;
class SoftButton;
class VelmoSwitch;
enum class ShelfEdge;

// The Shelf section: the edge the shelf docks to, the card size, the sort order, the list the shelf opens to
// and direct paste with its key-access notice. Controls write straight into the preferences or the model;
// the page follows their changes. GUI thread.
class ShelfPage final : public QWidget {
    Q_OBJECT
public:
    // One row of the "Opens to" list.
    struct ListOption {
        QString id;
        QString title;
        QString symbol; // empty for a pinboard row
        int color = 0; // a pinboard's colour index
    };

    static QString edgeDetail(ShelfEdge edge);
    static QString edgeTitle(ShelfEdge edge);

    explicit ShelfPage(SettingsView& view, QWidget* parent = nullptr);

    void refresh();

    SegmentedControl* edgeChoice() const { return m_edge; }
    SettingText* edgeText() const { return m_edgeText; }
    SegmentedControl* sizeChoice() const { return m_size; }
    SegmentedControl* sortChoice() const { return m_sort; }
    SettingText* sortText() const { return m_sortText; }
    // The "Opens to" rows in order: History, Saved, then one per pinboard.
    const QList<SoftButton*>& listRows() const { return m_listRows; }
    const QList<ListOption>& listOptions() const { return m_options; }
    // The pinboard dot's colour of a row; invalid for History and Saved.
    QColor rowDot(int index) const;
    bool rowChosen(int index) const;
    QLabel* noBoardsHint() const { return m_noBoards; }
    VelmoSwitch* directPasteSwitch() const { return m_directPaste; }
    KeyAccessNotice* notice() const { return m_notice; }
    // Whether the notice is shown, or on its way in (it slides in and out under the switch).
    bool noticeShown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildList();
    SoftButton* listRow(const ListOption& option);

    SettingsView& m_view;
    SegmentedControl* m_edge;
    SettingText* m_edgeText;
    SegmentedControl* m_size;
    SegmentedControl* m_sort;
    SettingText* m_sortText;
    QVBoxLayout* m_list;
    QList<ListOption> m_options;
    QList<SoftButton*> m_listRows;
    ChoiceGroup* m_listChoice = nullptr; // the rows, one choice for the keyboard
    QLabel* m_noBoards;
    VelmoSwitch* m_directPaste;
    KeyAccessNotice* m_notice;
    SlidingRow* m_noticeRow;
};

} // namespace velmo

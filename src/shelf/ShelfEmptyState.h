#pragma once

#include "model/MascotState.h"

#include <QObject>
#include <QRect>

class QWidget;

namespace velmo {

class CaptureSwitch;
class HistoryList;
class MascotView;
class ThemeLabel;
class VelmoButton;

// What the shelf shows in place of the cards when the list is empty: the mascot, a title, a detail line and,
// while the history is off, the button that starts it. GUI thread.
class ShelfEmptyState final : public QObject {
    Q_OBJECT
public:
    ShelfEmptyState(
        HistoryList& history, CaptureSwitch& captureSwitch, bool demo, QWidget& content, QObject* parent = nullptr);
    ~ShelfEmptyState() override;

    // Shows the texts for the model's list now, or hides everything when the list has items.
    void update(bool filterActive, const QString& saveKey);
    // Centres the views in the card area.
    void place(const QRect& area);
    // Gives the keyboard to the start button where it shows (an empty list has no card to take it); true when it
    // did.
    bool takeKeyboard();

    MascotView* mascot() const { return m_mascot; }
    ThemeLabel* title() const { return m_title; }
    ThemeLabel* detail() const { return m_detail; }
    VelmoButton* enableButton() const { return m_enableButton; }

private:
    HistoryList& m_history;
    CaptureSwitch& m_captureSwitch;
    const bool m_demo;
    MascotView* m_mascot;
    ThemeLabel* m_title;
    ThemeLabel* m_detail;
    VelmoButton* m_enableButton;
};

} // namespace velmo

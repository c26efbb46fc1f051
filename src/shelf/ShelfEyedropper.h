#pragma once

#include <QObject>
#include <QPointer>

namespace velmo {

class CaptureRoad;
class CopyPaste;
class MessageLine;
class ScreenPicker;
class VelmoButton;

// The shelf's eyedropper: the header's button (pressed, or worked from the keyboard) starts the full-screen
// colour picker; the colour taken is copied as text ("#RRGGBB") with the shelf kept open, kept in the history
// as an item from "Velmo Colours", and confirmed in the status line once the history has it. GUI thread.
class ShelfEyedropper final : public QObject {
    Q_OBJECT
public:
    ShelfEyedropper(CopyPaste& paste, CaptureRoad& capture, MessageLine& line, ScreenPicker* picker,
        VelmoButton* button, QObject* parent = nullptr);

    // Starts a pick (the button's action); nothing while one runs, or without a picker.
    void pick();
    bool isPicking() const;

Q_SIGNALS:
    // Before a pick: the preview bubble is to close without animation.
    void pickStarting();
    // The status line changed: the shelf is to reload.
    void reloadRequested();
    // A pick has ended (not failed): the shelf window, if it is shown, is to take the focus again.
    void pickEnded();

private:
    void keep(quint32 colour);
    void ended();
    void failed();

    CopyPaste& m_paste;
    CaptureRoad& m_capture;
    MessageLine& m_line;
    ScreenPicker* m_picker;
    QPointer<VelmoButton> m_button;
};

} // namespace velmo

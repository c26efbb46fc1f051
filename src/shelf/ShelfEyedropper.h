#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

namespace velmo {

class AppModel;
class ScreenPicker;
class VelmoButton;

// The shelf's eyedropper: the header's button (pressed, or worked from the keyboard) starts the full-screen
// colour picker; the colour taken is copied as text ("#RRGGBB") with the shelf kept open, kept in the history
// as an item from "Velmo Colours", and confirmed in the status line once the history has it. GUI thread.
class ShelfEyedropper final : public QObject {
    Q_OBJECT
public:
    ShelfEyedropper(AppModel& model, ScreenPicker* picker, VelmoButton* button, QObject* parent = nullptr);

    // Before a pick: the preview bubble closes without animation.
    std::function<void()> closeBubble;
    // After the status line changed.
    std::function<void()> reload;
    // When a pick has ended: the shelf window, if it is shown, takes the focus again.
    std::function<void()> regainFocus;

    // Starts a pick (the button's action); nothing while one runs, or without a picker.
    void pick();
    bool isPicking() const;

private:
    void keep(quint32 colour);
    void ended();
    void failed();

    AppModel& m_model;
    ScreenPicker* m_picker;
    QPointer<VelmoButton> m_button;
};

} // namespace velmo

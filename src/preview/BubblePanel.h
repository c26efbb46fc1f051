#pragma once

#include <QWidget>

namespace velmo {

// The bubble's window: a frameless tool window, transient for the shelf while it is shown, that shows without
// taking the keyboard focus and takes it only when asked (for editing). Reports every loss of activation.
// GUI thread.
class BubblePanel final : public QWidget {
    Q_OBJECT
public:
    BubblePanel();

    static Qt::WindowFlags flags();
    // Makes the window a transient child of `parent` (hidden by the change), unless it is one already.
    void attach(QWidget* parent);
    void detach();

Q_SIGNALS:
    // The window lost the activation.
    void resignedActive();
    void resized();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace velmo

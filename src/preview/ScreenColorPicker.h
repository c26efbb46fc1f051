#pragma once

#include "platform/Scheduler.h"
#include "shelf/ItemPreview.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class PickerGrab;
class ScreenOverlay;

// The full-screen colour picker: freezes every screen into an image in device pixels (our own windows hidden
// first), covers each screen with an overlay showing that image under a loupe, holds the keyboard and pointer
// while it runs, and ends with the colour clicked or confirmed with Return, or with none on Escape. The input
// is always given back, on every way out. GUI thread.
class ScreenColorPicker final : public QObject, public ScreenPicker {
    Q_OBJECT
public:
    // One frozen screen: its place in global coordinates, the height of a panel along its top, and its image.
    struct Capture {
        QRect geometry;
        int topInset = 0;
        QImage image;
    };
    // Freezes the screens; none when any screen could not be read.
    using Freeze = std::function<std::optional<QList<Capture>>()>;

    // Time given to the windows uncovered by hiding ours to draw themselves before the screens are read.
    static constexpr Scheduler::Duration settleTime { 120 };

    ScreenColorPicker(PickerGrab& grab, Scheduler& scheduler, QObject* parent = nullptr);
    ~ScreenColorPicker() override;

    bool isActive() const override { return m_active; }
    QFuture<Outcome> start() override;
    // Ends the pick (once): input given back, overlays gone and our windows back, then the start's future
    // answers with the colour, if there is one.
    void finish(std::optional<quint32> colour);

    // Every screen of the display, read now.
    static std::optional<QList<Capture>> grabScreens();
    void setFreeze(Freeze freeze) { m_freeze = std::move(freeze); }
    QList<ScreenOverlay*> overlays() const;
    // The overlay whose screen holds `global`, if any.
    ScreenOverlay* overlayAt(const QPoint& global) const;
    bool holdsInput() const { return m_input != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct InputHold;
    void hideOwnWindows();
    void restoreOwnWindows();
    void capture();
    void show(const QList<Capture>& captures);
    void takeInput(int attempt);
    void fail();
    void end(Outcome outcome);
    void handleKey(int key);

    PickerGrab& m_grab;
    Scheduler& m_scheduler;
    Freeze m_freeze;
    bool m_active = false;
    std::unique_ptr<QPromise<Outcome>> m_answer; // the running pick's
    QList<QPointer<ScreenOverlay>> m_overlays;
    QList<QPointer<QWidget>> m_hidden;
    // Holds the grabs; going away (finish, a failure, the picker's own end) always gives them back.
    std::unique_ptr<InputHold> m_input;
    bool m_filtering = false;
    Scheduler::TaskId m_task = 0;
};

} // namespace velmo

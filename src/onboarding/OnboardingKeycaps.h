#pragma once

#include "app/prefs/KeyShortcut.h"
#include "platform/Scheduler.h"

#include <QStringList>
#include <QWidget>

namespace velmo {

// A shortcut drawn as a row of raised key caps (modifiers in the order the shortcut is read, then the key)
// that plays itself once as if typed: 0.45 s after the row is shown each cap goes down in turn, 0.11 s
// apart, and 0.29 s after the last all spring back. A change of the shortcut ends the running play and
// starts it again; under Reduce Motion nothing moves. Timed on the injected scheduler. GUI thread.
class OnboardingKeycaps final : public QWidget {
    Q_OBJECT
public:
    enum class Size { regular, large };
    struct Metrics {
        int height;
        int spacing;
        qreal fontSize;
        int extraWidth;
        qreal radius;
    };
    static Metrics metrics(Size size);

    OnboardingKeycaps(Scheduler& scheduler, const KeyShortcut& shortcut, Size size, QWidget* parent = nullptr);
    ~OnboardingKeycaps() override;

    void setShortcut(const KeyShortcut& shortcut);
    KeyShortcut shortcut() const { return m_shortcut; }
    // The caps' labels, left to right.
    QStringList caps() const;
    // The cap drawn down, or -1.
    int pressed() const { return m_pressed; }
    // How far a cap is down now: 0 at rest, 1 fully pressed (a spring carries it between, overshooting a little).
    qreal depth(int index) const;
    // The caps' rectangles at rest.
    QList<QRectF> capRects() const;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void play();
    void stop();
    void setPressed(int index);
    void restAtOnce();

    Scheduler& m_scheduler;
    KeyShortcut m_shortcut;
    Size m_size;
    int m_pressed = -1;
    QList<Scheduler::TaskId> m_tasks;
};

} // namespace velmo

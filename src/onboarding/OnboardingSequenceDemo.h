#pragma once

#include "platform/Scheduler.h"

#include <QStringList>
#include <QWidget>

namespace velmo {

// The paste-in-sequence illustration: three selected items (two lines and a picture) leave a queue one by
// one while a mock message fills up with them, one for each press of the paste keys, in a 5.55 s loop. Under
// Reduce Motion it shows the finished message at once. The loop runs on the injected scheduler while shown.
// GUI thread.
class OnboardingSequenceDemo final : public QWidget {
    Q_OBJECT
    // What is drawn, carried by springs towards the state: how far the keys are down (0 to 1) and how many
    // items the drawing shows pasted (0 to 3, fractions while an item moves).
    Q_PROPERTY(qreal keyDepth READ keyDepth WRITE setKeyDepth)
    Q_PROPERTY(qreal shownPasted READ shownPasted WRITE setShownPasted)
public:
    struct QueueRow {
        int item;
        qreal opacity;
        bool operator==(const QueueRow&) const = default;
    };

    OnboardingSequenceDemo(Scheduler& scheduler, QStringList lines, QWidget* parent = nullptr);
    ~OnboardingSequenceDemo() override;

    int pasted() const { return m_pasted; }
    bool pressed() const { return m_pressed; }
    // The queue's rows, top to bottom, and the message's text lines and picture or caret.
    QList<QueueRow> queueRows() const;
    QStringList messageLines() const;
    bool messageShowsPicture() const { return m_pasted == 3; }
    bool messageShowsCaret() const { return m_pasted != 3; }
    qreal keyDepth() const { return m_keyDepth; }
    void setKeyDepth(qreal depth);
    qreal shownPasted() const { return m_shownPasted; }
    void setShownPasted(qreal pasted);
    QSize sizeHint() const override { return QSize(150 + 26 + 73 + 26 + 200, 150); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void stop();
    void after(int ms, std::function<void()> next);
    void press(int step);
    void showPasted(int pasted, bool returning);

    Scheduler& m_scheduler;
    QStringList m_lines;
    int m_pasted = 0;
    bool m_pressed = false;
    qreal m_keyDepth = 0;
    qreal m_shownPasted = 0;
    // The queue coming back at the end of a cycle fades in where it stands instead of sliding.
    bool m_returning = false;
    Scheduler::TaskId m_task = 0;
};

} // namespace velmo

#pragma once

#include "theme/VelmoButton.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>

namespace velmo::test {

// A drop as the platform's drag code hands it to the button: enter, then drop. Qt tells a drag of this program
// by the drag in flight, whose source the events report; a drag from another process has none.
struct DropOutcome {
    bool entered = false;
    bool dropped = false;
};

inline DropOutcome deliver(VelmoButton* target, const QByteArray& type, const QByteArray& payload)
{
    QMimeData data;
    data.setData(QString::fromLatin1(type), payload);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(target, &drop);
    return { enter.isAccepted(), drop.isAccepted() };
}

// The same while a drag of this program is in flight (the platform's own drag loop, ended with Escape).
inline DropOutcome deliverDuringOwnDrag(VelmoButton* target, const QByteArray& type, const QByteArray& payload)
{
    QWidget source;
    auto* drag = new QDrag(&source);
    auto* carried = new QMimeData;
    carried->setData(QString::fromLatin1(type), payload);
    drag->setMimeData(carried);
    DropOutcome outcome;
    QTimer::singleShot(0, target, [&] {
        outcome = deliver(target, type, payload);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &escape);
    });
    drag->exec(Qt::CopyAction);
    return outcome;
}

} // namespace velmo::test

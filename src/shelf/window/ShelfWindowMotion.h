#pragma once

#include <QEasingCurve>
#include <QRect>

class QWidget;

namespace velmo::ShelfWindowMotion {

// The window's side of showing and hiding the shelf, on a top-level widget. Frame and opacity animate
// through the shared motion routines, so a new request replaces a running one and Reduce Motion ends them
// at once.

// Stops any running slide or fade, then gives the window its frame and opacity before mapping it (so the
// first picture is already the right one), raises it and asks for the keyboard focus. True when the window took
// over Qt's focus left from before a hide, whose deferred end may still be told.
bool orderFront(QWidget* window, const QRect& frame, double opacity);
// Animates frame and opacity from what they are now.
void animate(QWidget* window, const QRect& frame, double opacity, double seconds, const QEasingCurve& curve);
// Stops any running slide or fade, unmaps the window, then puts back opacity 1 and the frame unseen.
void orderOut(QWidget* window, const QRect& frame);

} // namespace velmo::ShelfWindowMotion

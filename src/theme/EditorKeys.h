#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

namespace velmo {

// The keys of a small editor in a popover that never takes the keyboard: Return and Enter commit, Escape
// closes, and any other key typed in the user's window is handed to the editor's field, unless the field
// has the keyboard itself. `forwarding` is set while a key is handed over, so the copy is not routed again.
// True when the key was handled.
bool routeEditorKey(QKeyEvent* event, QWidget* field, bool& forwarding, const std::function<void()>& commit,
    const std::function<void()>& close);
// Tells assistive technology that `control` now takes the editor's keys: the popover never takes the keyboard,
// so Qt itself announces no focus there.
void announceEditorFocus(QWidget* control);

} // namespace velmo

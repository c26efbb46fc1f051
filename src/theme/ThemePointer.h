#pragma once

namespace velmo {
class PointerWatch;
}

namespace velmo::ThemePointer {

// The program's watch of clicks anywhere on the screen, which popovers use while open; none where the program
// did not set one (tests, and desktops without the means), and then popovers close on clicks in our own
// windows and when our application loses activation only. The pointer stays owned by the caller.
PointerWatch* get();
void set(PointerWatch* watch);

} // namespace velmo::ThemePointer

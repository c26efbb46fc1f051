#pragma once

#include <QString>

// Paths of the programs the tests start, in the build tree (VELMO_BINARY_DIR is set on every test target).
namespace velmo::test {

// The application itself.
inline QString programPath() { return QStringLiteral(VELMO_BINARY_DIR "/bin/velmo"); }
// A plain Qt line edit standing in for another application that is pasted into.
inline QString lineEditHelperPath()
{
    return QStringLiteral(VELMO_BINARY_DIR "/tests/platform/x11/velmo_lineedit_helper");
}
// The web helper built with its test seams (only in the trees without sanitizers).
inline QString seamedWebHelperPath() { return QStringLiteral(VELMO_BINARY_DIR "/tests/web/velmo_web_seamed"); }
// Takes pictures of an X server's screen.
inline QString screenGrabberPath() { return QStringLiteral(VELMO_BINARY_DIR "/tests/shell/velmo_screen_grabber"); }

} // namespace velmo::test

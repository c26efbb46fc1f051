/*
 * Turns post calls into Stroke records: an accepted call is appended to strokes before onPost
 * runs, so a handler already sees it there, and a refused call leaves no trace.
 */
#include "support/FakeKeyPoster.h"

namespace velmo::test {

bool FakeKeyPoster::postKeyCode(quint32 keycode, KeyModifiers modifiers, int count)
{
    if (!available || refusePosts || keycode == 0 || count < 1)
        return false;
    Stroke stroke { keycode, 0, modifiers, count };
    strokes.append(stroke);
    if (onPost)
        onPost(stroke);
    return true;
}

bool FakeKeyPoster::postKeysym(quint32 keysym, KeyModifiers modifiers, int count)
{
    if (!available || refusePosts || keysym == 0 || count < 1)
        return false;
    Stroke stroke { 0, keysym, modifiers, count };
    strokes.append(stroke);
    if (onPost)
        onPost(stroke);
    return true;
}

int FakeKeyPoster::pasteCount() const
{
    int n = 0;
    for (const Stroke& s : strokes) {
        // A stroke adds its repeat count, so one post with count 3 adds 3; Ctrl together with
        // Shift does not match.
        if (s.keycode == pasteKey && s.modifiers == KeyModifiers(KeyModifier::ctrl))
            n += s.count;
    }
    return n;
}

} // namespace velmo::test

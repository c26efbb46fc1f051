#pragma once

#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "shelf/ShelfController.h"
#include "shelf/ShelfState.h"
#include "shelf/strip/CardStrip.h"
#include "support/ShotChecks.h"

#include <QTest>

namespace velmo::test {

// Waits until a shown shelf has come in: its window at full opacity, a card for every item in view shown
// (not still entering) and no animation of the window running. False when that did not happen in time.
inline bool waitForShelfShown(ShelfController& panel, int timeoutMs = 10000)
{
    const auto cardsIn = [&] {
        if (!panel.window() || panel.window()->windowOpacity() < 1.0)
            return false;
        const int listed = int(panel.state().renderedClips().size());
        int shown = 0;
        for (int i = 0; i < listed; ++i) {
            ClipCell* cell = panel.collection()->cellForIndex(i);
            if (!cell)
                continue; // out of view
            if (!cell->card() || !cell->card()->isVisible())
                return false;
            ++shown;
        }
        return listed == 0 || shown > 0;
    };
    return QTest::qWaitFor(cardsIn, timeoutMs) && waitForStillness(panel.window(), timeoutMs);
}

} // namespace velmo::test

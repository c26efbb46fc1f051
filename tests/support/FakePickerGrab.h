/*
 * Answers grab calls from settings the test chooses and records them, touching no real window. A
 * successful grabInput() sets held, which releaseInput() clears again.
 */
#pragma once

#include "platform/PickerGrab.h"

#include <QList>

namespace velmo::test {

// Grabs that always work unless the test says otherwise; records what was asked.
class FakePickerGrab final : public PickerGrab {
public:
    bool available() const override { return present; }
    bool makeOverlay(quintptr window) override
    {
        if (window == 0)
            return false;
        overlays.append(window);
        return true;
    }
    void flush() override { ++flushes; }
    Outcome grabInput(quintptr window) override
    {
        ++attempts;
        if (window == 0)
            return Outcome::refused;
        // Counts down before refuse is looked at: with notViewableFor at 2, two attempts answer
        // notViewable and the third depends on refuse.
        if (notViewableFor > 0) {
            --notViewableFor;
            return Outcome::notViewable;
        }
        if (refuse)
            return Outcome::refused;
        held = true;
        grabbedWindow = window;
        return Outcome::grabbed;
    }
    void releaseInput() override
    {
        // A release without a held grab is not counted.
        if (held)
            ++releases;
        held = false;
    }

    bool present = true;
    bool refuse = false;
    int notViewableFor = 0;
    bool held = false;
    quintptr grabbedWindow = 0;
    QList<quintptr> overlays;
    int flushes = 0;
    int attempts = 0;
    int releases = 0;
};

} // namespace velmo::test

#pragma once

#include "platform/QtScheduler.h"
#include "platform/freedesktop/ProcApplicationInfo.h"
#include "support/FakeFrontApplication.h"
#include "support/FakeNotices.h"
#include "support/ModelPlatform.h"
#include "support/PrivateXServer.h"
#include "support/TestPrograms.h"
#include "support/X11Parts.h"

#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <span>

namespace velmo::test {

// Pasting into another application on an X server of the test's own (layout switches and held keys reach no
// other test): the real X11 clipboard, key poster, key stream and accessibility trust on it, and the real clock.
// There is no window manager, so the test tells which application is in front.
struct PrivatePasteX11 {
    PrivatePasteX11() { failure = x.isValid() ? x11.connect(x.display()) : QStringLiteral("Xvfb did not start"); }
    std::optional<ModelPlatform> platform()
    {
        if (!failure.isEmpty())
            return std::nullopt;
        return ModelPlatform { scheduler, *x11.board, front, *x11.trust, *x11.keys, *x11.poster, info };
    }

    // Starts the line edit, focused; null when it did not come up.
    PrivateXServer::LineEdit* startLineEdit() { return x.startLineEdit(lineEditHelperPath()); }

    RunningApplication appOf(PrivateXServer::LineEdit* edit)
    {
        return { QStringLiteral("velmo_lineedit_helper"), QStringLiteral("Line Edit"), x.pidOf(edit) };
    }

    // One step of a paste in sequence: the line edit's whole text after the user's Ctrl+V, and the title of the
    // notice that follows.
    struct SequenceStep {
        const char* text;
        const char* nextNotice;
    };
    // The three texts "one ", "two " and "three" pasted in sequence, as the user sees them.
    static constexpr SequenceStep threeTexts[] = {
        { "one ", "Pasting in sequence · 2 of 3" },
        { "one two ", "Pasting in sequence · 3 of 3" },
        { "one two three", "Sequence finished" },
    };
    // The user presses Ctrl+V in the line edit once for each step; each paste shows there, and the next item is put
    // on the clipboard (told in `hud`) a moment after the client read this one.
    void pasteEachStep(PrivateXServer::LineEdit& edit, FakeNotices& hud, std::span<const SequenceStep> steps)
    {
        for (const SequenceStep& step : steps) {
            ASSERT_TRUE(x.run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("ctrl+v") }));
            ASSERT_TRUE(edit.waitForText(QString::fromUtf8(step.text))) << edit.text.toStdString();
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return hud.last().content.title == QString::fromUtf8(step.nextNotice); }, 10000))
                << hud.last().content.title.toStdString();
        }
    }

    PrivateXServer x;
    X11Parts x11;
    QString failure;
    QtScheduler scheduler;
    FakeFrontApplication front;
    ProcApplicationInfo info;
};

} // namespace velmo::test

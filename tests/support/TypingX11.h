#pragma once

#include "platform/QtScheduler.h"
#include "platform/x11/X11FrontApplication.h"
#include "support/FakeApplicationInfo.h"
#include "support/KeyStreamWaits.h"
#include "support/LineEditClient.h"
#include "support/ModelPlatform.h"
#include "support/TestPrograms.h"
#include "support/X11Parts.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <optional>

namespace velmo::test {

// Keys typed by a user into another application on the test's X server: a foreign line edit has the focus,
// xdotool types into it, and the real X11 key stream, key poster, clipboard and front application watch and act
// as the program's would.
struct TypingX11 {
    TypingX11()
    {
        if (!(failure = x11.connect()).isEmpty())
            return;
        auto probe = X11FrontApplication::create();
        if (!probe) {
            failure = probe.error();
            return;
        }
        front = std::move(*probe);
    }
    std::optional<ModelPlatform> platform()
    {
        if (!failure.isEmpty())
            return std::nullopt;
        return ModelPlatform { scheduler, *x11.board, *front, *x11.trust, *x11.keys, *x11.poster, info };
    }

    // Starts the line edit with the focus; call from SetUp.
    void startTyping()
    {
        ASSERT_TRUE(failure.isEmpty()) << "cannot connect to the X server: " << failure.toStdString();
        ASSERT_TRUE(x11.trust->isTrusted()) << "the X server offers XTEST and RECORD";
        edit = LineEditClient::start(lineEditHelperPath(), QProcessEnvironment::systemEnvironment());
        ASSERT_TRUE(edit) << "the line edit came up";
    }

    // xdotool types `text` into the window with the focus, `delayMs` between keys, and ends.
    static void type(const QString& text, int delayMs = 40)
    {
        QProcess typist;
        typist.start(QStringLiteral("xdotool"),
            { QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), text });
        EXPECT_TRUE(typist.waitForFinished(30000)) << "xdotool typed";
    }

    X11Parts x11;
    QString failure;
    std::unique_ptr<X11FrontApplication> front;
    QtScheduler scheduler;
    FakeApplicationInfo info;
    std::unique_ptr<LineEditClient> edit;
};

} // namespace velmo::test

#include "platform/freedesktop/QtFolderChooser.h"

#include "support/TempDir.h"
#include "support/TimerMarker.h"

#include <QDir>
#include <QFileDialog>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;

// The real dialog on the test X server: it opens without blocking, starts in the given folder, and
// answers once with the folder the user accepted, or none when the user cancelled.
TEST(QtFolderChooserX11Test, AnswersWithTheAcceptedFolderOrNone)
{
    test::TempDir temp;
    const QString start = temp.filePath(QStringLiteral("Desktop"));
    const QString shots = temp.filePath(QStringLiteral("Shots"));
    ASSERT_TRUE(QDir().mkpath(start));
    ASSERT_TRUE(QDir().mkpath(shots));

    for (const bool accept : { true, false }) {
        QtFolderChooser chooser;
        int answers = 0;
        std::optional<QString> answer;
        chooser.chooseFolder(start, QStringLiteral("Use Folder"), QStringLiteral("Choose a folder"))
            .then(QtFuture::Launch::Sync, [&](std::optional<QString> path) {
                ++answers;
                answer = path;
            });
        QFileDialog* dialog = chooser.dialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_EQ(answers, 0); // nothing blocks, nothing is answered before the user acts
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(start).canonicalPath());
        if (accept) {
            dialog->setDirectory(shots); // the user opens the folder, then confirms
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it; the dialog's own OK does this
        } else {
            dialog->reject();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers > 0; }, 5000));
        ASSERT_TRUE(test::waitPastPostedEvents());
        EXPECT_EQ(answers, 1);
        if (accept) {
            ASSERT_TRUE(answer);
            EXPECT_EQ(QDir(*answer).canonicalPath().toStdString(), QDir(shots).canonicalPath().toStdString());
        } else {
            EXPECT_FALSE(answer);
        }
    }
}

// Raising answers whether a chooser is shown, and brings that one forward without answering it.
TEST(QtFolderChooserX11Test, RaiseBringsTheShownChooserForward)
{
    test::TempDir temp;
    QtFolderChooser chooser;
    EXPECT_FALSE(chooser.raise());
    int answers = 0;
    chooser.chooseFolder(temp.path(), QStringLiteral("Use Folder"), QStringLiteral("Choose a folder"))
        .then(QtFuture::Launch::Sync, [&](std::optional<QString>) { ++answers; });
    QFileDialog* dialog = chooser.dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_TRUE(chooser.raise());
    ASSERT_TRUE(test::waitPastPostedEvents());
    EXPECT_EQ(answers, 0);
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 1; }, 5000));
    EXPECT_FALSE(chooser.raise());
}

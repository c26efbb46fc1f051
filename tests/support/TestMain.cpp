// The main of every test program: a QApplication (offscreen or on the test X server, as the test's
// environment says) so that event loops, timers and images work as they do in the program.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

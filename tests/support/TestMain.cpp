/*
 * Runs the tests after setting platform, application and environment in that order, since
 * QApplication reads the platform when it is built.
 */
#include "tests/support/TestEnvironment.h"

#include <QApplication>

#include <gtest/gtest.h>

// One QApplication for every test binary.
int main(int argc, char** argv)
{
    TestSupport::useOffscreenPlatform();
    QApplication app(argc, argv);
    TestSupport::TestEnvironment environment;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

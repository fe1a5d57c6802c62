#include "app/App.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

// The program's own application object, so start-up and the exception backstop run for real.
int main(int argc, char** argv)
{
    TestSupport::useOffscreenPlatform();
    App app(argc, argv);
    TestSupport::TestEnvironment environment;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

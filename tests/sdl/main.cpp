// The real-backend tests share one private X server for the whole run.
#include <gtest/gtest.h>

#include "xvfb.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    sdltest::StopXvfb();
    return rc;
}

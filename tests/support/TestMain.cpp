// The main of every test executable: the tests run inside a temporary folder
// of their own.
#include "support/TestRun.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const testrun::RunFolder folder;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

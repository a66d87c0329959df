// GoogleTest entry point for tests without a window: Russian format
// settings, so number and date texts are the same on every machine.
#include <gtest/gtest.h>
#include "OutOfHome.h"
#include "platform/core/FormatSettings.h"

int main(int argc, char** argv)
{
    testsupport::keepOutOfHome();
    ::testing::InitGoogleTest(&argc, argv);
    plat::useRussianFormatSettings();
    return RUN_ALL_TESTS();
}

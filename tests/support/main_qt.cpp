// GoogleTest entry point for tests that need Qt widgets: a QApplication
// on the offscreen platform with the program's keyboard conventions, and the
// Russian format settings.
#include <QApplication>
#include <gtest/gtest.h>
#include "OutOfHome.h"
#include "platform/core/FormatSettings.h"
#include "platform/ui/KeyboardConventions.h"

int main(int argc, char** argv)
{
    testsupport::keepOutOfHome();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    plat::installKeyboardConventions(app);
    ::testing::InitGoogleTest(&argc, argv);
    plat::useRussianFormatSettings();
    return RUN_ALL_TESTS();
}

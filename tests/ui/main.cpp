// The widget tests' entry: the program's own application object on Qt's offscreen platform.
#include "app/Application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // No display is needed; a run under a real X server can still ask for "xcb".
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    docreg::Application application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

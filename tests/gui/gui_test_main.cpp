// The gui tests need an application object before any widget exists.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/qt_translation.h"

int main(int argc, char** argv) {
    // Offscreen unless the caller chose a platform (a real X server, say).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // As the program does; a test shows the menus it gives.
    LoadQtChineseTranslation();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

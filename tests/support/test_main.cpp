#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Text drawing, some codecs and the widgets need an application; tests run it offscreen.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Windows under test auto-save and keep preferences: never in the user's own store.
    QTemporaryDir dataDir;
    if (qEnvironmentVariableIsEmpty("TINCTORA_DATA_DIR"))
        qputenv("TINCTORA_DATA_DIR", dataDir.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

/*
 * Runs all tests on the offscreen platform, with its screens read from the configured file.
 */
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    // Set before the QApplication is built, because Qt picks its platform and screens then.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUORIX_SCREENS_JSON);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

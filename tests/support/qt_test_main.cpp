// Test main for tests that need Qt: a QApplication on the offscreen platform.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/qt_checks.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::QtChecks);
    const int result = RUN_ALL_TESTS();
    return result != 0 || QTest::currentTestFailed() ? 1 : 0;
}

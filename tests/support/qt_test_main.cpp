// Test main for tests that need Qt: a QApplication on the offscreen platform.
//
// Outside QTest's own runner a failing QCOMPARE or QTRY_VERIFY prints nothing and only returns
// from the test body, so gtest would count the test as passed. QtTest still remembers the
// failure: the test that first trips it is named, and the program fails.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

class QtChecks : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override {
        if (QTest::currentTestFailed() && !reported_) {
            reported_ = true;
            std::fprintf(stderr,
                         "[  FAILED  ] %s.%s: a Qt check (QCOMPARE, QVERIFY, QTRY_*) failed\n",
                         info.test_suite_name(), info.name());
        }
    }
    bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new QtChecks);
    const int result = RUN_ALL_TESTS();
    return result != 0 || QTest::currentTestFailed() ? 1 : 0;
}

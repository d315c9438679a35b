// Outside QTest's own runner a failing QCOMPARE or QTRY_VERIFY prints nothing and only returns
// from the test body, so gtest would count the test as passed. QtTest still remembers the
// failure: this listener names the test that first trips it, and the test main fails.
#pragma once

#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace testsupport {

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

}  // namespace testsupport

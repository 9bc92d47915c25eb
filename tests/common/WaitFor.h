// Waits on a condition while the event loop runs, failing the GoogleTest test on time-out.
#pragma once

#include <QTest>

// Qt's QTRY_* macros report a time-out to QTest's own log and return from the function:
// inside a GoogleTest test nothing fails, so a condition that never came true passes.
#define KORVELL_WAIT_FOR(check, cond, timeoutMs)                                           \
    check(QTest::qWaitFor([&]() -> bool { return static_cast<bool>(cond); }, (timeoutMs))) \
        << "still false after " << (timeoutMs) << " ms: " #cond

#define ASSERT_EVENTUALLY(cond, timeoutMs) KORVELL_WAIT_FOR(ASSERT_TRUE, cond, timeoutMs)
#define EXPECT_EVENTUALLY(cond, timeoutMs) KORVELL_WAIT_FOR(EXPECT_TRUE, cond, timeoutMs)

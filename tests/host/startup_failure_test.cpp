/*
 * Checks that runReportingFailures turns whatever a body throws into one line on standard error
 * with status 1, and passes a normal return through silently. It also checks that the real program
 * reports in the same way when Qt cannot start a display.
 */
#include "host/startup_failure.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tc {
namespace {

TEST(StartupFailure, EveryKindOfFailureEndsInTheOneMessage)
{
    struct Case {
        const char* name;
        std::function<int()> body;
        int status;
        std::string message;
    };
    // A std::exception contributes its own message; anything else thrown, here an int, gets the
    // generic wording.
    const Case cases[] = {
        {"exception", [] () -> int { throw std::runtime_error("no memory for the window"); }, 1,
         "error while running Tinctora: no memory for the window\n"},
        {"anything thrown", [] () -> int { throw 42; }, 1, "error while running Tinctora: an unknown error\n"},
        {"clean exit", [] { return 0; }, 0, ""},
    };
    for (const auto& c : cases) {
        // gtest's internal capture collects everything written to standard error until
        // GetCapturedStderr is called.
        testing::internal::CaptureStderr();
        EXPECT_EQ(runReportingFailures(c.body), c.status) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.name;
    }
}

// The real program with no platform to show its window on: Qt's fatal message becomes ours.
TEST(StartupFailure, NoDisplayEndsWithTheMessageAndAFailingStatus)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An unknown platform plugin makes Qt's start-up fail fatally, and the data directory is set
    // under the test output so the run's files land there.
    env.insert("QT_QPA_PLATFORM", "no-such-platform");
    env.insert("TINCTORA_DATA_DIR", QString(TC_TEST_OUTPUT_DIR) + "/startup-failure");
    program.setProcessEnvironment(env);
    program.start(TC_TINCTORA_BINARY, {});
    ASSERT_TRUE(program.waitForFinished(30000));
    // A normal exit with a non-zero status, rather than a crash, shows that the fatal message was
    // handled.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.exitCode(), 0);
    EXPECT_TRUE(program.readAllStandardError().contains("error while running Tinctora: "));
}

} // namespace
} // namespace tc

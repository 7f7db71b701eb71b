/*
 * Pins down the ways a run can end: a division by zero, a plain stop, and the marker file "fin".
 * Endings that exit are run in a child process by EXPECT_EXIT, which checks the exit status and
 * matches the pattern against standard error. The marker tests run in the test process itself,
 * inside a temporary working folder.
 */
#include "common/run_endings.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

TEST(RunEndings, CheckedDivideTruncatesTowardZero) {
    EXPECT_EQ(common::checked_divide(7, 2), 3);
    EXPECT_EQ(common::checked_divide(-7, 2), -3);
    EXPECT_EQ(common::checked_divide(7, -2), -3);
    // The true quotient 2147483648 does not fit in an int, and the built-in division would be
    // undefined here, so the wrapped result is fixed by this check.
    EXPECT_EQ(common::checked_divide(INT_MIN, -1), INT_MIN);
}

TEST(RunEndings, DivideByZeroEndsTheRun) {
    EXPECT_EXIT(common::checked_divide(5, 0), ::testing::ExitedWithCode(164),
                "^textio: severe \\(164\\): Program Exception - integer divide by zero\n$");
}

TEST(RunEndings, StopRunEndsWithStatus1AndWritesNothing) {
    EXPECT_EXIT(common::stop_run(), ::testing::ExitedWithCode(1), "^$");
}

// The marker is the one file these endings write themselves; each test starts in a fresh folder.
class CompletionMarkerTest : public ::testing::Test {
protected:
    void SetUp() override { fs::current_path(folder_.path()); }
    void TearDown() override { fs::current_path(previous_); }
    // A missing file also reads as an empty string, so tests that care use has_fin as well.
    std::string fin() const {
        std::ifstream in(folder_.path() / "fin", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    void put_fin(const std::string& bytes) const {
        std::ofstream(folder_.path() / "fin", std::ios::binary) << bytes;
    }
    bool has_fin() const { return fs::exists(folder_.path() / "fin"); }

private:
    // Initialized before SetUp changes the folder, so it still names the original one.
    fs::path previous_ = fs::current_path();
    test_support::TemporaryFolder folder_;
};

TEST_F(CompletionMarkerTest, EmptyRecordReplacesWhatFinHeld) {
    // The old content is longer than the new record, so any bytes left uncut would show.
    put_fin(std::string(100, 'x'));
    common::write_completion_marker(common::MarkerForm::empty_record);
    EXPECT_EQ(fin(), "\r\n");
}

TEST_F(CompletionMarkerTest, TouchKeepsAnExistingFin) {
    put_fin(std::string(100, 'x'));
    common::write_completion_marker(common::MarkerForm::touch);
    EXPECT_EQ(fin(), std::string(100, 'x'));
}

TEST_F(CompletionMarkerTest, TouchCreatesAnEmptyFin) {
    ASSERT_FALSE(has_fin());
    common::write_completion_marker(common::MarkerForm::touch);
    EXPECT_TRUE(has_fin());
    EXPECT_EQ(fin(), "");
}

}  // namespace

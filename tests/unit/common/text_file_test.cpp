/*
 * Exercises record-based text files on real files in a temporary working folder. A file is opened
 * by name, read through next_record, which leaves the line in reader.record, or written through
 * write_record, and then closed. The tests compare the bytes on disk, often while the file is
 * still open, to fix when it is cut, when data arrives there and which line ends count. Failures
 * are covered too: a file that cannot be created is returned unusable, while a refused write ends
 * the run.
 */
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps each CR and LF as stored. A missing file gives an empty string, the same as an
// empty one.
std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void put_bytes(const fs::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the code under test opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each test runs in a fresh working folder, with every file closed afterwards.
class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override { fs::current_path(folder_.path()); }
    void TearDown() override {
        // The tests hold only references to their files, so closing is done here, before the
        // working folder changes back and folder_ is destroyed.
        common::close_all_files();
        fs::current_path(previous_);
    }
    fs::path path(const std::string& name) const { return folder_.path() / name; }

private:
    fs::path previous_ = fs::current_path();
    test_support::TemporaryFolder folder_;
};

TEST_F(TextFileTest, MissingFileIsCreatedEmptyUnderItsTrimmedName) {
    // The explicit length 11 covers nine characters and two NULs; without it the string would end
    // at the first NUL and the trimming of NULs would go untested.
    common::TextFile& file = common::open_or_create(std::string("  Datos  \0\0", 11));
    EXPECT_EQ(file.path, (fs::current_path() / "Datos").string());
    EXPECT_TRUE(file.can_read);
    EXPECT_TRUE(file.can_write);
    EXPECT_TRUE(fs::exists(path("Datos")));
    EXPECT_EQ(fs::file_size(path("Datos")), 0u);
    EXPECT_FALSE(common::next_record(file));
}

TEST_F(TextFileTest, FirstRecordCutsTheFileLaterOnesAppend) {
    put_bytes(path("Salida"), "an older and longer report\r\nsecond line\r\n");
    common::TextFile& file = common::open_or_create("Salida");
    common::write_record(file, "new");
    EXPECT_EQ(bytes_of(path("Salida")), "new\r\n");  // on disk at once, already cut
    // An empty record still writes its line end, and only the first write cuts, so "new" survives.
    common::write_record(file, "");
    common::write_record(file, "last");
    common::close_file(file);
    EXPECT_EQ(bytes_of(path("Salida")), "new\r\n\r\nlast\r\n");
}

TEST_F(TextFileTest, EmptyFileCutsToNothingNow) {
    put_bytes(path("Salida"), "old report\r\n");
    common::TextFile& file = common::open_or_create("Salida");
    common::empty_file(file);
    EXPECT_EQ(bytes_of(path("Salida")), "");
    // The write after an explicit cut starts at the beginning of the file.
    common::write_record(file, "one");
    EXPECT_EQ(bytes_of(path("Salida")), "one\r\n");
}

TEST_F(TextFileTest, FileOpenedAndNeverWrittenKeepsItsContent) {
    put_bytes(path("Salida"), "old report\r\n");
    put_bytes(path("Datos"), "1 2\n");
    common::TextFile& out = common::open_or_create("Salida");
    common::TextFile& in = common::open_or_create("Datos");
    ASSERT_TRUE(common::next_record(in));
    common::close_file(out);
    common::close_file(out);  // a second close does nothing
    common::close_all_files();
    EXPECT_EQ(bytes_of(path("Salida")), "old report\r\n");
    EXPECT_EQ(bytes_of(path("Datos")), "1 2\n");
}

TEST_F(TextFileTest, RecordsEndAtLineFeeds) {
    // Long enough to show that a record is not limited to a small fixed buffer.
    const std::string long_line(200000, 'x');
    // Only the one CR directly before a line feed is dropped: "\ra\rb\r\r\n" gives "\ra\rb\r", and
    // a CR elsewhere neither ends a record nor disappears.
    put_bytes(path("Datos"), "crlf\r\nlf\n\r\n\ra\rb\r\r\n" + long_line + "\nno line end");
    common::TextFile& file = common::open_or_create("Datos");
    for (const std::string expected : {"crlf", "lf", "", "\ra\rb\r"}) {
        ASSERT_TRUE(common::next_record(file));
        EXPECT_EQ(file.reader.record, expected);
    }
    ASSERT_TRUE(common::next_record(file));
    EXPECT_EQ(file.reader.record, long_line);
    EXPECT_FALSE(common::next_record(file));  // the last line has no line feed
    EXPECT_FALSE(common::next_record(file));
}

TEST_F(TextFileTest, ReopenedFileReadsFromItsStart) {
    put_bytes(path("Datos"), "1\n2\n");
    common::TextFile& first = common::open_or_create("Datos");
    ASSERT_TRUE(common::next_record(first));
    ASSERT_TRUE(common::next_record(first));
    common::close_file(first);
    // The leading blank is trimmed, so this names the same file. Both records were read before the
    // close, so getting "1" again shows that the old read position is gone.
    common::TextFile& again = common::open_or_create(" Datos");
    ASSERT_TRUE(common::next_record(again));
    EXPECT_EQ(again.reader.record, "1");
}

// A working folder removed under the run has no path: its files cannot be created, and nothing
// lands in the root folder instead.
TEST_F(TextFileTest, RemovedWorkingFolderCreatesNothingElsewhere) {
    // An unusual name, so that the check in the root folder does not meet a file that was there
    // already.
    const std::string name = "Salida_of_a_removed_folder";
    fs::create_directory(path("gone"));
    fs::current_path(path("gone"));
    // Linux allows the current folder to be removed; the process then stands in a folder without a
    // path.
    fs::remove(path("gone"));
    common::TextFile& file = common::open_or_create(name);
    EXPECT_FALSE(file.can_read);
    EXPECT_FALSE(file.can_write);
    EXPECT_FALSE(fs::exists(fs::path("/") / name));
    EXPECT_EQ(file.path, name);
}

TEST_F(TextFileTest, FileExists) {
    // An empty file counts as existing.
    put_bytes(path("Datos_marduno"), "");
    fs::create_directory(path("carpeta"));
    EXPECT_TRUE(common::file_exists("Datos_marduno"));
    EXPECT_TRUE(common::file_exists("  Datos_marduno       "));
    EXPECT_FALSE(common::file_exists("Datos"));
    EXPECT_FALSE(common::file_exists("carpeta"));  // a folder is not an input file
    EXPECT_FALSE(fs::exists(path("Datos")));       // and nothing is created
}

TEST_F(TextFileTest, StandardOutputIsNeverCut) {
    common::TextFile& console = common::standard_output();
    EXPECT_TRUE(console.console);
    EXPECT_EQ(console.fd, 1);
    // The capture redirects descriptor 1 itself, so records written straight to it are caught as
    // well.
    testing::internal::CaptureStdout();
    common::write_record(console, "one");
    common::write_record(console, "two");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "one\r\ntwo\r\n");
}

TEST_F(TextFileTest, RefusedWriteEndsTheRun) {
    // On Linux this device opens normally but refuses each write as if the disk were full. The
    // write happens in the child process of EXPECT_EXIT, so the test process goes on.
    common::TextFile& full = common::open_or_create("/dev/full");
    EXPECT_EXIT(common::write_record(full, "record"), ::testing::ExitedWithCode(38),
                "^textio: severe \\(38\\): error during write, file /dev/full\n$");
}

}  // namespace

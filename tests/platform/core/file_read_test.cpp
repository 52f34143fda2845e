// The checked whole-file reader: what a path is, the size limit, and byte counts in messages.
#include "platform/core/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace veloria;
namespace fs = std::filesystem;

namespace {

class FileReadTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the string must be writable, and
    // afterwards it holds the real folder name. Each test gets a new folder.
    std::string pattern = (fs::path(testing::TempDir()) / "veloria-read-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { fs::remove_all(m_dir); }
  fs::path m_dir;
};

TEST_F(FileReadTest, OnlyARegularFileWithinTheLimitIsRead) {
  const fs::path text = m_dir / "text.txt", exact = m_dir / "exact.bin", sparse = m_dir / "sparse.bin",
                 fifo = m_dir / "pipe", folder = m_dir / "folder";
  std::ofstream(text, std::ios::binary) << "one\ntwo";
  std::ofstream(exact, std::ios::binary) << std::string(1000, 'x');
  fs::create_directory(folder);
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here, so
  // a reader that waited would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A sparse file: large to look at, nothing on disk.
  { std::ofstream(sparse, std::ios::binary) << ""; }
  fs::resize_file(sparse, 5000);

  // The limit is inclusive: 1000 bytes pass at 1000 and fail at 999. Asking for something below a
  // regular file counts as Missing, though the system's message differs from that of an absent
  // name.
  struct Row {
    fs::path path;
    size_t limit;
    FileReadFailure failure;
    const char* message;  // part of the error; nullptr when the read succeeds
    size_t size;          // bytes read on success
  } rows[] = {
      {text, 100, FileReadFailure::None, nullptr, 7},
      {exact, 1000, FileReadFailure::None, nullptr, 1000},
      {exact, 999, FileReadFailure::TooLarge, "is 1000 bytes, more than the limit of 999 bytes", 0},
      {sparse, 4096, FileReadFailure::TooLarge, "is 5000 bytes, more than the limit of 4 KB", 0},
      {folder, 100, FileReadFailure::NotRegular, "is a folder, not a regular file", 0},
      {fifo, 100, FileReadFailure::NotRegular, "is a FIFO, not a regular file", 0},  // and never waited on
      {"/dev/zero", 100, FileReadFailure::NotRegular, "/dev/zero is a character device, not a regular file", 0},
      {m_dir / "missing", 100, FileReadFailure::Missing, "No such file or directory", 0},
      {text / "below", 100, FileReadFailure::Missing, "Not a directory", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path.string());
    // Starting with known content shows that a refusal leaves the caller's buffer as it was.
    std::string bytes = "untouched", error;
    EXPECT_EQ(ReadRegularFile(row.path.string(), row.limit, &bytes, &error), row.failure);
    if (!row.message) {
      EXPECT_EQ(bytes.size(), row.size);
      EXPECT_TRUE(error.empty()) << error;
      continue;
    }
    EXPECT_EQ(bytes, "untouched") << "nothing is handed back from a refused file";
    EXPECT_NE(error.find(row.message), std::string::npos) << error;
    EXPECT_NE(error.find(row.path.string()), std::string::npos) << "the message names the file: " << error;
  }
  std::string bytes;
  // The error pointer may be null. The content check below also shows that the line break comes
  // through unchanged.
  ASSERT_EQ(ReadRegularFile(text.string(), 100, &bytes, nullptr), FileReadFailure::None);
  EXPECT_EQ(bytes, std::string("one\ntwo", 7));
}

// Units step at 1024, so 1023 stays in bytes and 1536 / 1024 gives 1.5 KB. One byte is singular,
// and whole results carry no decimals. The 3 GB value is widened before the shift because it would
// overflow an int.
TEST(FileReadFormatTest, ByteCountsReadAsPeopleSayThem) {
  struct Row {
    size_t bytes;
    const char* text;
  } rows[] = {{0, "0 bytes"},         {1, "1 byte"},          {1023, "1023 bytes"},       {1024, "1 KB"},
              {1536, "1.5 KB"},       {16u << 20, "16 MB"}, {256u << 20, "256 MB"}, {size_t(3) << 30, "3 GB"}};
  for (const Row& row : rows) EXPECT_EQ(FormatByteCount(row.bytes), row.text) << row.bytes;
}

}  // namespace

// The file layer's checks on inputs: what is not a regular file, what is
// larger than any real file, what cannot be read or does not exist, each
// refused before anything is allocated, with a one-line message that names
// the file and the cause.
#include <filesystem>
#include <functional>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/file_system.h"
#include "files/ini_file.h"
#include "streams/input_stream.h"
#include "xml/xml_reader.h"
#include "test_support.h"

using tamarak::Result;
using tamarak::Status;

namespace {

struct InputCase {
  const char* name;
  // Puts something at `path`; returns what went wrong, or "" when it worked.
  std::function<std::string(const std::string& path)> make;
  uint64_t limit;
  Status status;
  const char* cause;  // the part of the message after the file's name
};

const uint64_t kBinary = tamarak::kMaxBinaryFileSize;

std::string MakeDirectory(const std::string& path) {
  return std::filesystem::create_directory(path) ? "" : "cannot create the folder";
}
std::string MakeNothing(const std::string&) { return ""; }

// A file of `size` bytes that takes no room on a file system with sparse
// files.
std::string MakeSparse(const std::string& path, uint64_t size) {
  test::WriteFile(path, "");
  std::error_code error;
  std::filesystem::resize_file(path, size, error);
  return error ? error.message() : "";
}

#ifndef _WIN32
std::string MakeFifo(const std::string& path) { return mkfifo(path.c_str(), 0644) == 0 ? "" : "mkfifo failed"; }

std::string MakeDanglingLink(const std::string& path) {
  return symlink((path + "-gone").c_str(), path.c_str()) == 0 ? "" : "symlink failed";
}

// A link to a link back to it: the system finds no file, as for a
// dangling link, but for another reason.
std::string MakeLinkLoop(const std::string& path) {
  const std::string other = path + "-other";
  return symlink(other.c_str(), path.c_str()) == 0 && symlink(path.c_str(), other.c_str()) == 0 ? "" : "symlink failed";
}

std::string MakeDevice(const std::string& path) {
  return symlink("/dev/null", path.c_str()) == 0 ? "" : "symlink failed";
}

#endif

const InputCase kInputCases[] = {
    {"directory", MakeDirectory, kBinary, Status::kNotRegularFile, "it is a directory, not a file"},
    {"missing", MakeNothing, kBinary, Status::kMissing, "no such file"},
#ifndef _WIN32
    {"fifo", MakeFifo, kBinary, Status::kNotRegularFile, "it is a FIFO (a named pipe), not a file"},
    {"device", MakeDevice, kBinary, Status::kNotRegularFile, "it is a device, not a file"},
    {"sparse 15 TB", [](const std::string& p) { return MakeSparse(p, uint64_t(15) * 1000 * 1000 * 1000 * 1000); },
     kBinary, Status::kTooLarge,
     "it is 13 TiB, larger than any real file of its kind (the limit is 256 MiB)"},
    {"just over the limit", [](const std::string& p) { return MakeSparse(p, (uint64_t(256) << 20) + 1); }, kBinary,
     Status::kTooLarge, "it is more than 256 MiB, larger than any real file of its kind (the limit is 256 MiB)"},
    {"dangling link", MakeDanglingLink, kBinary, Status::kMissing, "it is a link to a file that does not exist"},
    {"link loop", MakeLinkLoop, kBinary, Status::kUnreadable, "it leads through a loop of links that never reaches a file"},
#endif
};

// Both ways of reading refuse the input alike, and neither keeps memory
// or a handle for it.
void ExpectRefused(const std::string& path, uint64_t limit, Status status, const std::string& cause) {
  std::string expected = "Couldn't read " + path + ": " + cause + ".\n";

  std::string bytes = "left over";
  Result read = tamarak::ReadWholeFile(path, limit, bytes);
  EXPECT_EQ(read.status, status);
  EXPECT_EQ(read.message, expected);
  EXPECT_TRUE(bytes.empty());
  EXPECT_LT(bytes.capacity(), 4096u);

  std::FILE* file = reinterpret_cast<std::FILE*>(1);
  Result opened = tamarak::OpenInputFile(path, limit, file);
  EXPECT_EQ(opened.status, status);
  EXPECT_EQ(opened.message, expected);
  EXPECT_EQ(file, nullptr);
}

TEST(FileSystem, InputsThatCannotBeReadAreRefusedWithTheirCause) {
  for (const InputCase& c : kInputCases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir(false);
    std::string path = dir.File("Save01.lsd");
    std::string trouble = c.make(path);
    ASSERT_EQ(trouble, "");
    ExpectRefused(path, c.limit, c.status, c.cause);
  }
}

#ifndef _WIN32
TEST(FileSystem, AFileWithoutReadPermissionIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root, who may read any file";
  test::ScratchDir dir(false);
  std::string path = dir.File("Save01.lsd");
  test::WriteFile(path, "LcfSaveData");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  ExpectRefused(path, kBinary, Status::kUnreadable, "permission denied");
}
#endif

// The readers of the three kinds of input say why they could not open one,
// instead of reading a directory as an empty or broken file.
TEST(FileSystem, ReadersReportWhyTheirInputCouldNotBeOpened) {
  test::ScratchDir dir(false);
  std::string folder = dir.File("Save01.xml");
  ASSERT_EQ(MakeDirectory(folder), "");
  std::string missing = dir.File("Save02.lsd");
  const std::string is_directory = ": it is a directory, not a file.\n";

  tamarak::LcfInputStream binary(folder, "");
  EXPECT_FALSE(binary.IsOk());
  EXPECT_EQ(binary.OpenResult().status, Status::kNotRegularFile);
  EXPECT_EQ(binary.OpenResult().message, "Couldn't read " + folder + is_directory);
  tamarak::LcfInputStream absent(missing, "");
  EXPECT_FALSE(absent.IsOk());
  EXPECT_EQ(absent.OpenResult().status, Status::kMissing);

  tamarak::XmlInput document(folder);
  EXPECT_FALSE(document.IsOk());
  EXPECT_EQ(document.OpenResult().status, Status::kNotRegularFile);
  EXPECT_EQ(document.OpenResult().message, "Couldn't read " + folder + is_directory);

  tamarak::IniFile settings(folder);
  EXPECT_EQ(settings.ErrorLine(), -1);
  EXPECT_EQ(settings.OpenResult().status, Status::kNotRegularFile);
  // A settings file is small; a large file in its place is not read.
  std::string large = dir.File("RPG_RT.ini");
  ASSERT_EQ(MakeSparse(large, uint64_t(2) << 20), "");
  tamarak::IniFile too_large(large);
  EXPECT_EQ(too_large.ErrorLine(), -1);
  EXPECT_EQ(too_large.OpenResult().status, Status::kTooLarge);
}

TEST(FileSystem, ARegularFileIsReadWhole) {
  test::ScratchDir dir(false);
  std::string path = dir.File("Save01.lsd");
  // Larger than one block of the reader, with every byte value in it.
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7 % 256);
  test::WriteFile(path, bytes);

  std::string read;
  Result result = tamarak::ReadWholeFile(path, tamarak::kMaxBinaryFileSize, read);
  EXPECT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(read, bytes);

  // A limit of exactly the file's size still admits it; one byte less does not.
  EXPECT_TRUE(tamarak::ReadWholeFile(path, bytes.size(), read).ok());
  EXPECT_EQ(tamarak::ReadWholeFile(path, bytes.size() - 1, read).status, Status::kTooLarge);
  Result small = tamarak::ReadWholeFile(path, 100000, read);
  EXPECT_EQ(small.status, Status::kTooLarge);
  EXPECT_EQ(small.message, "Couldn't read " + path +
                               ": it is 195 KiB, larger than any real file of its kind (the limit is 97 KiB).\n");
}

#ifdef __linux__
// The files of /proc say they hold nothing and hold more: the limit holds
// for what is read, not only for the size the system reports.
TEST(FileSystem, AFileLargerThanItsReportedSizeIsStoppedAtTheLimit) {
  const std::string path = "/proc/self/status";
  std::string read;
  Result whole = tamarak::ReadWholeFile(path, tamarak::kMaxBinaryFileSize, read);
  if (!whole.ok()) GTEST_SKIP() << "no " << path << ": " << whole.message;
  ASSERT_GT(read.size(), 16u);
  Result limited = tamarak::ReadWholeFile(path, 16, read);
  EXPECT_EQ(limited.status, Status::kTooLarge);
  EXPECT_EQ(limited.message, "Couldn't read " + path +
                                 ": it is more than 16 bytes, larger than any real file of its kind (the limit is "
                                 "16 bytes).\n");
  EXPECT_TRUE(read.empty());
}
#endif

TEST(FileSystem, AnInputFileIsOpenedInBinaryModeAtItsStart) {
  test::ScratchDir dir(false);
  std::string path = dir.File("Save01.xml");
  test::WriteFile(path, "<a>\r\n</a>\n");
  std::FILE* file = nullptr;
  ASSERT_TRUE(tamarak::OpenInputFile(path, tamarak::kMaxDocumentFileSize, file).ok());
  char text[32] = {};
  size_t got = std::fread(text, 1, sizeof text, file);
  std::fclose(file);
  EXPECT_EQ(std::string(text, got), "<a>\r\n</a>\n");
}

TEST(FileSystem, OpenFileTakesUtf8Names) {
  test::ScratchDir dir(false);
  std::string path = dir.File("Sauvegarde \xC3\xA9t\xC3\xA9 \xE3\x81\x82.lsd");
  std::FILE* file = tamarak::OpenFile(path, "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("x", file);
  std::fclose(file);
  EXPECT_EQ(test::ReadFile(path), "x");
}

TEST(FileSystem, SizesAreDescribedInBinaryUnits) {
  EXPECT_EQ(tamarak::DescribeSize(0), "0 bytes");
  EXPECT_EQ(tamarak::DescribeSize(1023), "1023 bytes");
  EXPECT_EQ(tamarak::DescribeSize(1024), "1 KiB");
  EXPECT_EQ(tamarak::DescribeSize(tamarak::kMaxBinaryFileSize), "256 MiB");
  EXPECT_EQ(tamarak::DescribeSize(tamarak::kMaxDocumentFileSize), "2 GiB");
  EXPECT_EQ(tamarak::DescribeSize(UINT64_MAX), "15 EiB");
}

}  // namespace

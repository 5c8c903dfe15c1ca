// Small helpers shared by the tests: hex bytes, scratch folders, and
// records written to and read from memory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tamarak/reader_struct.h"
#include "tamarak/xml_struct.h"

namespace test {

// "01 0A ff" -> the three bytes.
inline std::string FromHex(const std::string& hex) {
  std::string bytes;
  std::istringstream in(hex);
  std::string token;
  while (in >> token) bytes += static_cast<char>(std::stoi(token, nullptr, 16));
  return bytes;
}

// The bytes as upper-case hex pairs separated by spaces.
inline std::string Hex(const std::string& bytes) {
  std::string out;
  char pair[4];
  for (unsigned char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", c);
    if (!out.empty()) out += ' ';
    out += pair;
  }
  return out;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A fresh folder that is removed again, optionally made the current one
// for the test's lifetime (the library reads RPG_RT.ini from there).
class ScratchDir {
 public:
  explicit ScratchDir(bool enter = true) {
    char pattern[] = "/tmp/tamarak-test-XXXXXX";
    path_ = mkdtemp(pattern);
    if (enter) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  ~ScratchDir() {
    if (!previous_.empty()) std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::filesystem::path previous_;
};

// A record's binary body as WriteRecord writes it.
template <class S>
std::string WriteRecordBytes(const S& record, const std::string& encoding = "") {
  tamarak::LcfOutputStream out(tamarak::LcfOutputStream::ToMemory{}, encoding);
  tamarak::StructInfo<S>::WriteRecord(record, out);
  return out.Bytes();
}

template <class S>
int32_t RecordSizeOf(const S& record, const std::string& encoding = "") {
  tamarak::LcfOutputStream out(tamarak::LcfOutputStream::ToMemory{}, encoding);
  return tamarak::StructInfo<S>::RecordSize(record, out);
}

// Reads a record body from bytes into `record` (which keeps what no chunk sets).
template <class S>
void ReadRecordBytes(const std::string& bytes, S& record, const std::string& encoding = "") {
  tamarak::LcfInputStream in(tamarak::LcfInputStream::FromMemory{}, bytes, encoding);
  tamarak::StructInfo<S>::ReadRecord(record, in);
}

// A record as an XML document: header line, then the record's type element.
template <class S>
std::string RecordXml(const S& record) {
  tamarak::XmlOutput out(tamarak::XmlOutput::ToMemory{});
  tamarak::StructInfo<S>::WriteRecordXml(record, out);
  return out.Text();
}

// Reads a document whose root element is the record's type element.
template <class S>
bool ReadRecordXml(const std::string& document, S& record) {
  tamarak::XmlInput in(tamarak::XmlInput::FromMemory{}, document);
  in.InstallHandler(new tamarak::RecordXmlHandler<S>(record));
  return in.Parse();
}

}  // namespace test

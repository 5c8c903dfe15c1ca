#include "file_head.h"

#include <cstdio>

#include "tamarak/file_access.h"

namespace {

// Enough for any header, and for what comes before the root element of
// any document the library writes.
constexpr size_t kHeadSize = 4096;

}  // namespace

FileHead ReadFileHead(const std::string& path) {
  FileHead head;
  std::FILE* file = nullptr;
  head.read = tamarak::OpenInputFile(path, tamarak::kMaxDocumentFileSize, file);
  if (!head.read) return head;
  std::string bytes(kHeadSize, '\0');
  bytes.resize(std::fread(&bytes[0], 1, bytes.size(), file));
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    head.read.status = tamarak::Status::kUnreadable;
    head.read.message = path + " could not be read.\n";
    return head;
  }
  head.known = tamarak::DetectKind(bytes, head.kind, head.is_document);
  return head;
}

std::string OfNoKind(const std::string& path) {
  return path + " is not a save, database, map or map tree of the game engine, nor the document of one.\n";
}

// The least a program that writes a document must do, to set beside a
// conversion: reads IN whole and writes its bytes to OUT safely, into a
// new file beside OUT that is flushed to disk and renamed over it.
// Usage: safe_write IN OUT
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

bool ReadWhole(const char* path, std::string& bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  char block[1 << 16];
  for (size_t count; (count = std::fread(block, 1, sizeof block, file)) > 0;) bytes.append(block, count);
  bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

bool WriteSafely(const std::string& path, const std::string& bytes) {
  std::string temporary = path + ".new";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
    ok = count > 0;
    if (ok) done += size_t(count);
  }
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  return ok && std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string bytes;
  if (argc != 3) {
    std::fprintf(stderr, "usage: safe_write IN OUT\n");
    return 2;
  }
  if (!ReadWhole(argv[1], bytes) || !WriteSafely(argv[2], bytes)) {
    std::perror(argv[2]);
    return 1;
  }
}

// Expat alone on the documents of a game folder: every file named on the
// command line is read from disk and parsed with callbacks that do nothing,
// one after the other, in blocks the size the library's reader uses. Prints
// the seconds it took, the floor for reading those documents.
#include <expat.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

bool ParseFile(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetElementHandler(parser, [](void*, const char*, const char**) {}, [](void*, const char*) {});
  XML_SetCharacterDataHandler(parser, [](void*, const char*, int) {});
  bool ok = true;
  for (bool last = false; ok && !last;) {
    void* buffer = XML_GetBuffer(parser, 4096);
    size_t count = std::fread(buffer, 1, 4096, file);
    last = count < 4096;
    ok = XML_ParseBuffer(parser, static_cast<int>(count), last) != XML_STATUS_ERROR;
  }
  XML_ParserFree(parser);
  std::fclose(file);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 1; i < argc; ++i) {
    if (!ParseFile(argv[i])) {
      std::fprintf(stderr, "%s: not parsed\n", argv[i]);
      return 1;
    }
  }
  std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("%.4f\n", seconds.count());
}

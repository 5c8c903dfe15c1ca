// Writes the XML document of each binary file given, as seeds for the
// document fuzz target: make_document_seeds OUTPUT_FOLDER FILE...
// A file that does not load is passed over with a line on standard error.
#include <cstdio>
#include <string>

#include "tamarak/files.h"
#include "tables/table_records.h"

namespace {

// The document is written only after the load succeeds, so the Result returned is that of the last
// step tried.
template <class Root>
tamarak::Result Convert(const std::string& input, const std::string& output) {
  Root root;
  tamarak::Result result = tamarak::LoadBinary(input, root);
  if (result) result = tamarak::SaveDocument(output, root);
  return result;
}

tamarak::Result ConvertAs(tamarak::FileKind kind, const std::string& input, const std::string& output) {
  switch (kind) {
    case tamarak::FileKind::kSave: return Convert<tamarak::Save>(input, output);
    case tamarak::FileKind::kDatabase: return Convert<tamarak::Database>(input, output);
    case tamarak::FileKind::kMap: return Convert<tamarak::Map>(input, output);
    case tamarak::FileKind::kMapTree: return Convert<tamarak::TreeMap>(input, output);
  }
  return {};
}

// Returns at most the first 64 bytes, cut to the count read so that no zero padding follows a
// shorter file; one that can't be opened gives an empty text.
std::string Head(const std::string& path) {
  char head[64] = {};
  size_t got = 0;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
  }
  return std::string(head, got);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_document_seeds OUTPUT_FOLDER FILE...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    std::string input = argv[i];
    tamarak::FileKind kind;
    bool is_document = false;
    // Documents are passed over too, since Convert() loads binary files only.
    if (!tamarak::DetectKind(Head(input), kind, is_document) || is_document) {
      std::fprintf(stderr, "%s: no binary file of a known kind\n", input.c_str());
      continue;
    }
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    std::string name = input.substr(input.find_last_of('/') + 1);
    // The argument's position keeps files of one name from different folders apart: a/Save01.lsd
    // given second (i = 3) becomes 2-Save01.lsd.xml.
    std::string output = std::string(argv[1]) + "/" + std::to_string(i - 1) + "-" + name + ".xml";
    tamarak::Result result = ConvertAs(kind, input, output);
    // A failed conversion is reported and the loop goes on; the exit status stays 0.
    if (!result) std::fprintf(stderr, "%s", result.message.c_str());
  }
  return 0;
}

// The corpus games for the tests of the game's files: where they are, their
// code pages, and what the library writes from them.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tamarak/files.h"
#include "tables/table_records.h"
#include "test_support.h"

namespace test {

inline std::string CorpusGame(const std::string& game) {
  return std::string(TAMARAK_CORPUS_DIR) + "/game/" + game;
}

// The code pages the two games were made in (../shared/corpus/README.md).
inline std::string CorpusEncoding(const std::string& game) { return game == "reversestone" ? "950" : "1252"; }

// The names of the game's files, sorted; empty without the corpus.
inline std::vector<std::string> CorpusFiles(const std::string& game) {
  std::vector<std::string> names;
  std::error_code missing;
  for (const auto& entry : std::filesystem::directory_iterator(CorpusGame(game), missing))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A copy the test may change (the corpus files are read-only).
inline void CopyWritable(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  chmod(to.c_str(), 0644);
}

template <class Root>
std::string Rewritten(const std::string& bytes, const tamarak::Options& options) {
  Root root;
  std::string out;
  if (!tamarak::ReadBinary(bytes, root, options) || !tamarak::WriteBinary(root, out, options)) return "";
  return out;
}

// The binary file that the library writes from the one at `path`, read in
// `encoding`; "" when it is of no kind or does not load.
inline std::string RewrittenByLibrary(const std::string& path, const std::string& encoding) {
  std::string bytes = ReadFile(path);
  tamarak::FileKind kind;
  bool is_document = false;
  if (!tamarak::DetectKind(bytes, kind, is_document) || is_document) return "";
  RecordingSink quiet;
  tamarak::Options options;
  options.encoding = encoding;
  options.diagnostics = &quiet;
  switch (kind) {
    case tamarak::FileKind::kSave:
      return Rewritten<tamarak::Save>(bytes, options);
    case tamarak::FileKind::kDatabase:
      return Rewritten<tamarak::Database>(bytes, options);
    case tamarak::FileKind::kMap:
      return Rewritten<tamarak::Map>(bytes, options);
    case tamarak::FileKind::kMapTree:
      return Rewritten<tamarak::TreeMap>(bytes, options);
  }
  return "";
}

// The first line where two documents differ other than in text holding
// U+FFFD (bytes the code page does not define); "" when there is none.
inline std::string DifferenceBeyondUndefinedText(const std::string& original, const std::string& rewritten) {
  std::istringstream left(original), right(rewritten);
  std::string a, b;
  for (int line = 1; std::getline(left, a); ++line) {
    if (!std::getline(right, b)) return "the rewritten document ends at line " + std::to_string(line);
    if (a != b && a.find("\xEF\xBF\xBD") == std::string::npos)
      return "line " + std::to_string(line) + ": " + a + " / " + b;
  }
  return std::getline(right, b) ? "the rewritten document is longer" : "";
}

}  // namespace test

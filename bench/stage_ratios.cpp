/*
 * Times each conversion and, over the same bytes, the bare references it is compared with. Corpus
 * files and two generated ones are first converted to both forms and prepared for the references,
 * which keeps that work out of the timed loops. They are collected in groups, with a separate list
 * of groups for each record type, and one benchmark iteration goes through a whole group.
 * Registration comes last, because the benchmarks hold pointers to the finished groups.
 */
#include "stage_ratios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "references.h"
#include "save_generator.h"
#include "tables/table_records.h"
#include "tamarak/files.h"

namespace bench {

namespace {

// Undeclared chunks of real saves are reported on every load; the figures
// are of the conversion, not of printing that.
class QuietSink : public tamarak::DiagnosticSink {
 public:
  void Report(const tamarak::Diagnostic&) override {}
};
// Options hold only its address, so it must outlive the copies kept in each FileCase.
QuietSink quiet;

// One file, in both forms, with what its references are given.
template <class Root>
struct FileCase {
  tamarak::Options options;
  std::string binary;
  std::string xml;
  Root root;
  // Made from binary and xml before timing, so the encoding references do no parsing while
  // measured.
  std::vector<BerValue> values;
  PreparedDocument pieces;
};

template <class Root>
struct Group {
  std::string label;
  std::deque<FileCase<Root>> files;
  int64_t binary_bytes = 0;
  int64_t xml_bytes = 0;
};

// The groups live until the program ends: the registered stages point at them.
template <class Root>
std::deque<Group<Root>>& Groups() {
  // A static in a function template exists once per Root, so each record type has its own list.
  static std::deque<Group<Root>> groups;
  return groups;
}

// Finds the group or appends an empty one. A deque's push_back leaves references to existing
// elements valid, so groups handed out earlier stay usable.
template <class Root>
Group<Root>& GroupNamed(const std::string& label) {
  for (Group<Root>& group : Groups<Root>())
    if (group.label == label) return group;
  Groups<Root>().push_back({label, {}, 0, 0});
  return Groups<Root>().back();
}

tamarak::Options InCodePage(const std::string& encoding) {
  tamarak::Options options;
  options.encoding = encoding;
  options.diagnostics = &quiet;
  return options;
}

// False, and said, when the file does not convert both ways.
template <class Root>
bool AddFile(Group<Root>& group, const std::string& binary, const tamarak::Options& options, const std::string& name) {
  // Built in place and removed again on failure. The byte totals grow only after every step has
  // succeeded, so a rejected file does not distort the throughput; its group may stay empty, which
  // Register passes over.
  FileCase<Root>& file = group.files.emplace_back();
  file.options = options;
  file.binary = binary;
  if (!tamarak::ReadBinary(file.binary, file.root, options) || !tamarak::WriteDocument(file.root, file.xml, options) ||
      !PrepareDocument(file.xml, file.pieces)) {
    std::fprintf(stderr, "%s: does not convert, left out\n", name.c_str());
    group.files.pop_back();
    return false;
  }
  file.values = BerValues(file.binary);
  group.binary_bytes += int64_t(file.binary.size());
  group.xml_bytes += int64_t(file.xml.size());
  return true;
}

// The stages. Loads and reads are timed without destroying what they
// made, which a program does once, at exit.
template <class Root>
void Load(benchmark::State& state, Group<Root>* group) {
  for (auto _ : state) {
    // Records are held by pointer until the clock is paused: growing the vector moves pointers
    // only, and no record is destroyed in timed code.
    std::vector<std::unique_ptr<Root>> roots;
    for (const FileCase<Root>& file : group->files) {
      roots.push_back(std::make_unique<Root>());
      if (!tamarak::ReadBinary(file.binary, *roots.back(), file.options)) state.SkipWithError("a file does not load");
    }
    benchmark::DoNotOptimize(roots.data());
    state.PauseTiming();
    roots.clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * group->binary_bytes);
}

// Counts XML bytes, so its rate compares with Expat's, not with Load's.
template <class Root>
void Read(benchmark::State& state, Group<Root>* group) {
  for (auto _ : state) {
    std::vector<std::unique_ptr<Root>> roots;
    for (const FileCase<Root>& file : group->files) {
      roots.push_back(std::make_unique<Root>());
      if (!tamarak::ReadDocument(file.xml, *roots.back(), file.options)) state.SkipWithError("a file does not read");
    }
    benchmark::DoNotOptimize(roots.data());
    state.PauseTiming();
    roots.clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * group->xml_bytes);
}

// Writers and their references write into memory, each into a string of
// its own kept from one round to the next, so that none pays for growing
// a buffer that another does not.
template <class Root>
void Save(benchmark::State& state, Group<Root>* group) {
  std::string out;
  for (auto _ : state) {
    for (const FileCase<Root>& file : group->files) {
      if (!tamarak::WriteBinary(file.root, out, file.options)) state.SkipWithError("a file was not written");
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * group->binary_bytes);
}

// Has two references: PiecesWrite repeats the layout and escaping from ready pieces, while Copy
// only moves the finished text.
template <class Root>
void Write(benchmark::State& state, Group<Root>* group) {
  std::string out;
  for (auto _ : state) {
    for (const FileCase<Root>& file : group->files) {
      if (!tamarak::WriteDocument(file.root, out, file.options)) state.SkipWithError("a document was not written");
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * group->xml_bytes);
}

// The references, over the same bytes as the stage they stand for.
template <class Root>
void BerDecode(benchmark::State& state, Group<Root>* group) {
  for (auto _ : state) {
    for (const FileCase<Root>& file : group->files) {
      size_t count = 0;
      benchmark::DoNotOptimize(BerDecodeSum(file.binary, count));
      benchmark::DoNotOptimize(count);
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * group->binary_bytes);
}

template <class Root>
void BerEncodeLoop(benchmark::State& state, Group<Root>* group) {
  std::string out;
  for (auto _ : state) {
    for (const FileCase<Root>& file : group->files) {
      BerEncode(file.values, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  // BerEncode reproduces the bytes the values came from, so the file size is the right count,
  // though the values take more memory.
  state.SetBytesProcessed(int64_t(state.iterations()) * group->binary_bytes);
}

template <class Root>
void PiecesWrite(benchmark::State& state, Group<Root>* group) {
  std::string out;
  for (auto _ : state) {
    for (const FileCase<Root>& file : group->files) {
      WritePieces(file.pieces, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * group->xml_bytes);
}

template <class Root>
void Copy(benchmark::State& state, Group<Root>* group) {
  std::string out;
  for (auto _ : state) {
    for (const FileCase<Root>& file : group->files) {
      out.assign(file.xml);
      benchmark::DoNotOptimize(out.data());
      // Treats memory as read here, so the copied characters must really be stored and not just
      // the pointer kept.
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * group->xml_bytes);
}

template <class Root>
void Expat(benchmark::State& state, Group<Root>* group) {
  for (auto _ : state) {
    for (const FileCase<Root>& file : group->files)
      if (!ExpatParse(file.xml)) state.SkipWithError("expat error");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * group->xml_bytes);
}

// Registers each stage followed by its references, under names such as saves/Load and
// saves/BerDecode.
template <class Root>
void Register(Group<Root>* group) {
  if (group->files.empty()) return;
  std::fprintf(stderr, "%s: %zu files, binary %lld bytes, XML %lld bytes\n", group->label.c_str(),
               group->files.size(), static_cast<long long>(group->binary_bytes),
               static_cast<long long>(group->xml_bytes));
  auto add = [&](const char* stage, void (*run)(benchmark::State&, Group<Root>*)) {
    benchmark::RegisterBenchmark((group->label + "/" + stage).c_str(), run, group);
  };
  add("Load", Load<Root>);
  add("BerDecode", BerDecode<Root>);
  add("Save", Save<Root>);
  add("BerEncode", BerEncodeLoop<Root>);
  add("Write", Write<Root>);
  add("PiecesWrite", PiecesWrite<Root>);
  add("Copy", Copy<Root>);
  add("Read", Read<Root>);
  add("Expat", Expat<Root>);
}

// Gives an empty string when the path cannot be opened; no error is reported here.
std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The code pages of the corpus's games and saves (its README).
std::string CorpusCodePage(const std::string& name) {
  // The caller passes the whole path, so the folder name is enough: each file in game/reversestone
  // gets 950, whatever its own name.
  if (name.find("reversestone") != std::string::npos) return "950";
  if (name.find("yume-nikki") != std::string::npos) return "932";
  return "1252";
}

// Every save, database, map and map tree of the corpus, in the group of its kind.
void AddCorpus(const std::filesystem::path& corpus) {
  std::vector<std::filesystem::path> paths;
  for (const char* folder : {"real", "game/zounds", "game/reversestone"}) {
    // With an error code, a folder that does not exist yields no entries; without one the
    // constructor would throw.
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(corpus / folder, missing))
      paths.push_back(entry.path());
  }
  // Directory order is unspecified; sorting keeps files and groups in the same order from run to
  // run.
  std::sort(paths.begin(), paths.end());
  for (const auto& path : paths) {
    std::string bytes = ReadWhole(path);
    tamarak::FileKind kind;
    bool is_document = false;
    if (!tamarak::DetectKind(bytes, kind, is_document) || is_document) continue;
    std::string label = std::string(tamarak::FileKindName(kind)) + "s";
    if (label == "map trees") label = "map_trees";
    // The kind is known only at run time. The lambda receives a tag whose type member is the
    // matching record type, which selects the right AddFile and list of groups.
    tamarak::WithRootOf(kind, [&](auto tag) {
      using Root = typename decltype(tag)::type;
      AddFile(GroupNamed<Root>(label), bytes, InCodePage(CorpusCodePage(path.string())), path.string());
    });
  }
}

// Goes through the binary form and AddFile, so a generated record is measured after loading, as a
// corpus file is.
template <class Root>
void AddMade(const std::string& label, const Root& root) {
  std::string binary;
  tamarak::Options options = InCodePage("1252");
  if (!tamarak::WriteBinary(root, binary, options)) {
    std::fprintf(stderr, "%s: not written\n", label.c_str());
    return;
  }
  AddFile(GroupNamed<Root>(label), binary, options, label);
}

}  // namespace

void RegisterStageRatios(const char* corpus) {
  if (std::filesystem::is_directory(corpus))
    AddCorpus(corpus);
  else
    std::fprintf(stderr, "(no corpus at %s: only the files made here are measured)\n", corpus);
  // The save has 2600 x 8 = 20800 event commands, the map 500 x 500 = 250000 squares in each of
  // two layers.
  AddMade("made_save_2MB", MakeSave({2600, 8, 5000, 5000, 1000, 8}));
  AddMade("made_tile_map", MakeTileMap(500));
  // Must come after all files are added, since Register skips a group that is empty at this point
  // and prints its totals.
  for (auto& group : Groups<tamarak::Save>()) Register(&group);
  for (auto& group : Groups<tamarak::Database>()) Register(&group);
  for (auto& group : Groups<tamarak::Map>()) Register(&group);
  for (auto& group : Groups<tamarak::TreeMap>()) Register(&group);
}

}  // namespace bench

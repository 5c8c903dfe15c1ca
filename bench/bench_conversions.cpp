// Throughput of the four conversions, and of Expat alone on the same XML
// (the floor for reading), on generated saves of three sizes; and each
// conversion against its reference on real files (stage_ratios.h).
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "save_generator.h"
#include "stage_ratios.h"
#include "tamarak/files.h"

namespace {

struct Sample {
  std::string label;
  tamarak::Save save;
  std::string binary;
  std::string xml;
};

tamarak::Options Western() {
  tamarak::Options options;
  options.encoding = "1252";
  return options;
}

// The loads are timed without destroying the loaded record, which a
// program does once, at exit.
void BinaryLoad(benchmark::State& state, const Sample* sample) {
  for (auto _ : state) {
    auto save = std::make_unique<tamarak::Save>();
    if (!tamarak::ReadBinary(sample->binary, *save, Western())) state.SkipWithError("the save does not load");
    benchmark::DoNotOptimize(save.get());
    state.PauseTiming();
    save.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample->binary.size()));
}

// The writers write to a file, as the programs do; /dev/null keeps the disk
// out of the figures.
void BinarySave(benchmark::State& state, const Sample* sample) {
  for (auto _ : state) {
    if (!tamarak::SaveBinary("/dev/null", sample->save, Western())) state.SkipWithError("the save was not written");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample->binary.size()));
}

void XmlWrite(benchmark::State& state, const Sample* sample) {
  for (auto _ : state) {
    if (!tamarak::SaveDocument("/dev/null", sample->save, Western())) state.SkipWithError("the document was not written");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample->xml.size()));
}

void XmlRead(benchmark::State& state, const Sample* sample) {
  for (auto _ : state) {
    auto save = std::make_unique<tamarak::Save>();
    if (!tamarak::ReadDocument(sample->xml, *save, Western())) state.SkipWithError("the document does not read");
    benchmark::DoNotOptimize(save.get());
    state.PauseTiming();
    save.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample->xml.size()));
}

// Expat with callbacks that do nothing, fed the way the reader feeds it.
void ExpatFloor(benchmark::State& state, const Sample* sample) {
  const std::string& xml = sample->xml;
  for (auto _ : state) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetElementHandler(parser, [](void*, const char*, const char**) {}, [](void*, const char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const char*, int) {});
    for (size_t pos = 0;;) {
      size_t count = std::min<size_t>(4096, xml.size() - pos);
      void* buffer = XML_GetBuffer(parser, 4096);
      std::copy(xml.data() + pos, xml.data() + pos + count, static_cast<char*>(buffer));
      pos += count;
      bool last = pos == xml.size();
      if (XML_ParseBuffer(parser, static_cast<int>(count), last) == XML_STATUS_ERROR) {
        state.SkipWithError("expat error");
        break;
      }
      if (last) break;
    }
    XML_ParserFree(parser);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}

}  // namespace

int main(int argc, char** argv) {
  // small, medium and large: about 10 KB, 2 MB and 20 MB of binary save
  std::vector<std::pair<std::string, bench::SaveShape>> shapes = {
      {"10KB", {10, 8, 200, 200, 5, 4}},
      {"2MB", {2600, 8, 5000, 5000, 1000, 8}},
      {"20MB", {26000, 8, 50000, 50000, 1000, 8}},
  };
  static std::vector<Sample> samples(shapes.size());
  for (size_t i = 0; i < shapes.size(); ++i) {
    Sample& sample = samples[i];
    sample.label = shapes[i].first;
    sample.save = bench::MakeSave(shapes[i].second);
    if (!tamarak::WriteBinary(sample.save, sample.binary, Western()) ||
        !tamarak::WriteDocument(sample.save, sample.xml, Western()))
      std::fprintf(stderr, "%s: the sample could not be written\n", sample.label.c_str());
    std::fprintf(stderr, "%s: binary %zu bytes, XML %zu bytes\n", sample.label.c_str(), sample.binary.size(),
                 sample.xml.size());
    benchmark::RegisterBenchmark(("BinaryLoad/" + sample.label).c_str(), BinaryLoad, &sample);
    benchmark::RegisterBenchmark(("BinarySave/" + sample.label).c_str(), BinarySave, &sample);
    benchmark::RegisterBenchmark(("XmlWrite/" + sample.label).c_str(), XmlWrite, &sample);
    benchmark::RegisterBenchmark(("XmlRead/" + sample.label).c_str(), XmlRead, &sample);
    benchmark::RegisterBenchmark(("ExpatFloor/" + sample.label).c_str(), ExpatFloor, &sample);
  }
  bench::RegisterStageRatios(TAMARAK_BENCH_CORPUS);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

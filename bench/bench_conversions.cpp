// Throughput of the four conversions, and of Expat alone on the same XML
// (the floor for reading), on generated saves of three sizes.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "save_generator.h"
#include "tamarak/lsd_file.h"

namespace {

using tamarak::LsdFile;

struct Sample {
  std::string label;
  tamarak::Save save;
  std::string binary;
  std::string xml;
};

std::string BinaryOf(const tamarak::Save& save) {
  tamarak::LcfOutputStream out(tamarak::LcfOutputStream::ToMemory{}, "1252");
  LsdFile::WriteBinary(save, out, false);
  return out.Bytes();
}

std::string XmlOf(const tamarak::Save& save) {
  tamarak::XmlOutput out(tamarak::XmlOutput::ToMemory{});
  LsdFile::WriteDocument(save, out);
  return out.Text();
}

// The loads are timed without making the input stream (a copy of the
// sample) and without destroying the loaded record, which a program does
// once, at exit.
void BinaryLoad(benchmark::State& state, const Sample* sample) {
  for (auto _ : state) {
    state.PauseTiming();
    auto in = std::make_unique<tamarak::LcfInputStream>(tamarak::LcfInputStream::FromMemory{}, sample->binary, "1252");
    state.ResumeTiming();
    auto save = LsdFile::ReadBinary(*in, sample->label);
    benchmark::DoNotOptimize(save.get());
    state.PauseTiming();
    save.reset();
    in.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample->binary.size()));
}

// The writers write to a file, as the programs do; /dev/null keeps the disk
// out of the figures.
void BinarySave(benchmark::State& state, const Sample* sample) {
  for (auto _ : state) {
    tamarak::LcfOutputStream out("/dev/null", "1252");
    LsdFile::WriteBinary(sample->save, out, false);
    out.Close();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample->binary.size()));
}

void XmlWrite(benchmark::State& state, const Sample* sample) {
  for (auto _ : state) {
    tamarak::XmlOutput out("/dev/null");
    LsdFile::WriteDocument(sample->save, out);
    out.Close();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample->xml.size()));
}

void XmlRead(benchmark::State& state, const Sample* sample) {
  for (auto _ : state) {
    state.PauseTiming();
    auto in = std::make_unique<tamarak::XmlInput>(tamarak::XmlInput::FromMemory{}, sample->xml);
    state.ResumeTiming();
    bool well_formed = false;
    auto save = LsdFile::ReadDocument(*in, &well_formed);
    benchmark::DoNotOptimize(save.get());
    state.PauseTiming();
    if (!well_formed) state.SkipWithError("document not well-formed");
    save.reset();
    in.reset();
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
    sample.binary = BinaryOf(sample.save);
    sample.xml = XmlOf(sample.save);
    std::fprintf(stderr, "%s: binary %zu bytes, XML %zu bytes\n", sample.label.c_str(), sample.binary.size(),
                 sample.xml.size());
    benchmark::RegisterBenchmark(("BinaryLoad/" + sample.label).c_str(), BinaryLoad, &sample);
    benchmark::RegisterBenchmark(("BinarySave/" + sample.label).c_str(), BinarySave, &sample);
    benchmark::RegisterBenchmark(("XmlWrite/" + sample.label).c_str(), XmlWrite, &sample);
    benchmark::RegisterBenchmark(("XmlRead/" + sample.label).c_str(), XmlRead, &sample);
    benchmark::RegisterBenchmark(("ExpatFloor/" + sample.label).c_str(), ExpatFloor, &sample);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

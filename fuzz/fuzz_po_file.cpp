// libFuzzer entry point: any bytes read as a PO file either fail with a
// message, or give a catalogue that the writer writes and the reader reads
// back as the same entries.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "translation/po_file.h"

namespace {

bool Same(const tamarak::PoEntry& a, const tamarak::PoEntry& b) {
  return a.translator_comments == b.translator_comments && a.extracted_comments == b.extracted_comments &&
         a.references == b.references && a.flags == b.flags && a.previous_context == b.previous_context &&
         a.previous_id == b.previous_id && a.has_context == b.has_context && a.context == b.context &&
         a.id == b.id && a.has_plural == b.has_plural && a.id_plural == b.id_plural && a.strings == b.strings &&
         a.obsolete == b.obsolete;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  tamarak::PoFile file;
  tamarak::Result result = tamarak::ReadPo(text, file, "fuzz.po");
  if (!result.ok()) {
    if (result.message.empty()) std::abort();
    return 0;
  }
  tamarak::PoFile again;
  const std::string written = tamarak::WritePo(file);
  result = tamarak::ReadPo(written, again, "written.po");
  bool same = result.ok() && again.entries.size() == file.entries.size();
  for (size_t i = 0; same && i < file.entries.size(); ++i) same = Same(file.entries[i], again.entries[i]);
  if (!same) {
    std::fprintf(stderr, "written back differently:\n%s\n%s", written.c_str(), result.message.c_str());
    std::abort();
  }
  return 0;
}

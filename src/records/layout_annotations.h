// What a record's file stored otherwise than the canonical form, said in
// terms that any document form can carry (field rows, chunk ids, bytes):
// worked out here from a record's layout and turned back into one here, so
// that a form only renders and parses it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "records/record_codec.h"

namespace tamarak {

struct LayoutAnnotations {
  // A chunk in the file's order: a field's row, or (row StoredChunk::kKept)
  // a kept chunk by its id.
  struct Ordered {
    int16_t row;
    int32_t id;
  };
  // A chunk the table does not declare, or the earlier chunk of a field
  // stored twice, with its bytes. A document holds it among the fields
  // before row `before_row` (the row count: after the last field), which
  // puts it in chunk id order there.
  struct Kept {
    int32_t id;
    std::string bytes;
    size_t before_row = 0;
  };
  // A field whose chunk holds bytes that are not its codec's form of the
  // value (written again as long as the value is the one they read back as).
  struct FieldBytes {
    int16_t row;
    std::string bytes;
  };

  // Fields the file stores although they hold their default.
  std::vector<int16_t> stored_defaults;
  // Set when the chunks are not in ascending id order; `order` then holds
  // every chunk but the size chunks, in the file's order.
  bool reordered = false;
  std::vector<Ordered> order;
  // Fields stored without the size chunk the canonical form puts before them.
  std::vector<int16_t> without_size;
  // Fields always written in the canonical form that the file leaves out:
  // given only when nothing else says the record has a layout.
  std::vector<int16_t> not_stored;
  // In row order.
  std::vector<FieldBytes> field_bytes;
  // In ascending chunk id order, chunks of one id in the file's order.
  std::vector<Kept> kept;
};

// Why annotations read from a document cannot give a layout.
struct AnnotationProblem {
  enum Kind { kNone, kKeptChunkNotOrdered };
  Kind kind = kNone;
  // The chunk id it concerns.
  int32_t id = 0;
};

namespace record_core {
// The annotations of a record that has a layout.
LayoutAnnotations Annotate(const RecordDescriptor& type, const void* record);
// The layout that annotations read from a document give the record, once
// every value in it is known: null, with the reason in `problem`, when
// they contradict one another. The chunks `order` names come in its order,
// those it names that are no longer stored (set to their default) and kept
// chunks it names that the document no longer holds are left out; every
// other stored field and kept chunk goes before the first chunk with a
// higher id. Read from a document, `kept` is in the document's order and
// `before_row` is not used.
std::unique_ptr<RecordLayout> LayoutFromAnnotations(const RecordDescriptor& type, const void* record,
                                                    const LayoutAnnotations& annotations,
                                                    AnnotationProblem& problem);
}  // namespace record_core

}  // namespace tamarak

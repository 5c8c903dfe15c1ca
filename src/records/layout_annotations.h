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

// Rows of a record's table, as a set walked in row order.
class RowMarks {
 public:
  void Set(size_t row) { words_[row / 64] |= uint64_t(1) << (row % 64); }
  bool Has(size_t row) const { return (words_[row / 64] >> (row % 64)) & 1; }
  bool Empty() const {
    uint64_t any = 0;
    for (uint64_t word : words_) any |= word;
    return any == 0;
  }
  // Calls `visit` with each row in the set, in ascending order.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (size_t word = 0; word < kWords; ++word)
      for (uint64_t bits = words_[word]; bits != 0; bits &= bits - 1)
        visit(word * 64 + static_cast<size_t>(__builtin_ctzll(bits)));
  }

 private:
  static constexpr size_t kWords = TableIndex::kMaxRows / 64;
  uint64_t words_[kWords] = {};
};

// The annotations of a record whose layout is in order: chunks in
// ascending id order, stored bytes on no size chunk. Most records with a
// layout are; in theirs the table's order is the file's, so each list is a
// set of rows, found without building a list and written in row order,
// and the stored bytes and kept chunks are those of the layout's own
// chunks, in its order.
struct OrderedAnnotations {
  RowMarks stored_defaults;
  RowMarks without_size;
  RowMarks not_stored;
  // Whether some chunk is kept or some field has stored bytes: the fields
  // are then written with them.
  bool bytes = false;
};

namespace record_core {
// The annotations of a record that has a layout.
LayoutAnnotations Annotate(const RecordDescriptor& type, const void* record);
// The same for a record with a layout in order that a file could hold, in
// the pass that checks it as CheckLayout does: false, with `notes` of no
// use, for any other layout, which CheckLayout and Annotate then tell.
bool AnnotateInOrder(const RecordDescriptor& type, const void* record, OrderedAnnotations& notes);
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

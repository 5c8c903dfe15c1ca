// Notes the layout of records while they are read (record_layout.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tamarak/record_layout.h"

namespace tamarak {

class LcfInputStream;

// The last layout made for each of a few record types in one read: the
// records of a list are mostly stored alike (a save's pictures, a map
// tree's maps), and those that are share one layout instead of making
// their own. A type whose slot another took makes its next layout anew.
class LastLayouts {
 public:
  struct Slot {
    const void* type = nullptr;
    StoredLayout layout;
  };
  Slot& For(const void* type) {
    const auto key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(type));
    return slots_[(key * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits)];
  }

 private:
  static constexpr unsigned kSlotBits = 4;
  std::array<Slot, size_t(1) << kSlotBits> slots_;
};

// The notes of the records being read in one read, innermost last: the
// first `size` of `chunks`, which only grows. Records nest, so they share
// one stack, which belongs to the read (read_context.h).
struct LayoutNotes {
  std::vector<StoredChunk> chunks;
  size_t size = 0;
  LastLayouts last;
  void Push(const StoredChunk& chunk) {
    if (size == chunks.size()) Grow();
    chunks[size++] = chunk;
  }
  void Grow();
};

// Notes the chunks of one record while it is read, and gives it a layout at
// the end only if the record deviates from the canonical form. Each
// recorder owns the top of its read's stack from its construction to its
// end.
class LayoutRecorder {
 public:
  explicit LayoutRecorder(LayoutNotes& notes) : notes_(notes), begin_(notes_.size) {}
  // Also on the way out of a failed read, so the next read starts clean.
  ~LayoutRecorder() { notes_.size = begin_; }
  LayoutRecorder(const LayoutRecorder&) = delete;
  LayoutRecorder& operator=(const LayoutRecorder&) = delete;

  // Whether `id` comes after every chunk id of the record so far.
  bool Follows(int32_t id) const {
    return notes_.size == begin_ || static_cast<uint32_t>(id) > last_id_;
  }
  // The same, and the first chunk that does not makes the record deviate.
  bool Ascending(int32_t id) {
    const uint32_t key = static_cast<uint32_t>(id);
    if (notes_.size > begin_ && key <= last_id_) {
      deviates_ = true;
      return false;
    }
    last_id_ = key;
    return true;
  }
  // A chunk kept as its bytes, at `start` in the stream.
  void Keep(int32_t id, uint32_t start, uint32_t length) {
    notes_.Push({id, StoredChunk::kKept, true, start, length});
    deviates_ = true;
  }
  // A chunk of field `field` at `start`; `keep_bytes`: the value does not
  // give its bytes back; `deviates`: the canonical form would not store the
  // chunk this way (the value is the default, the bytes are kept).
  void Field(int32_t id, int16_t field, uint32_t start, uint32_t length, bool keep_bytes, bool deviates) {
    notes_.Push({id, field, keep_bytes, start, length});
    deviates_ = deviates_ || deviates || keep_bytes;
  }
  // Turns the record's earlier chunk of `field`, if there is one, into a
  // kept chunk; true when there was one.
  bool KeepEarlier(int16_t field);

  // The record's chunks so far, in file order (offsets are stream positions).
  StoredChunk* begin() { return notes_.chunks.data() + begin_; }
  StoredChunk* end() { return notes_.chunks.data() + notes_.size; }
  // Replaces the record's chunks (after a reorder by the record's type).
  void Replace(const std::vector<StoredChunk>& chunks);
  void MarkDeviating() { deviates_ = true; }
  bool Deviates() const { return deviates_; }
  // Counts the chunks of fields that the canonical form always writes.
  void SawAlwaysWritten() { ++always_written_; }
  size_t AlwaysWrittenSeen() const { return always_written_; }

  // Gives `layout` the record's layout, its bytes taken from the stream,
  // or none when the record is stored exactly as the canonical form stores
  // it; `type` is the record's type, whose last layout it shares when the
  // record is stored the same way.
  void Finish(const LcfInputStream& stream, const void* type, StoredLayout& layout);

 private:
  // Whether MakeLayout would make `layout`.
  bool Makes(const RecordLayout& layout, const LcfInputStream& stream) const;
  void MakeLayout(const LcfInputStream& stream, RecordLayout& layout) const;

  LayoutNotes& notes_;
  const size_t begin_;
  uint32_t last_id_ = 0;
  size_t always_written_ = 0;
  bool deviates_ = false;
};

}  // namespace tamarak

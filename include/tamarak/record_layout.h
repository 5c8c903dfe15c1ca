// How a record was stored in its file: its chunks in file order and the
// bytes of those that its fields cannot give back. Writing a record that
// remembers its layout repeats the file's form; a record without one is
// written in the canonical form (ascending chunk ids, fields at their
// default left out).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tamarak {

// One chunk of a stored record.
struct StoredChunk {
  // `field` is the index of the field's row among the record's rows in its
  // table (tables/*.def), counted from 0, or kKept for a chunk that only its
  // bytes stand for: a chunk id the table does not declare, or an earlier
  // chunk of a field stored twice.
  static constexpr int16_t kKept = -1;

  int32_t id = 0;
  int16_t field = kKept;
  // Whether the chunk has stored bytes: always for kept chunks; for a field,
  // when the bytes are not the codec's own form of the value they hold (or
  // could not be read by the field's rule), so that they are written again
  // for as long as the field holds that value.
  bool has_bytes = false;
  // Where the stored bytes are in RecordLayout::bytes.
  uint32_t offset = 0;
  uint32_t length = 0;
};

// The readers make these; a caller may make or change one too, but a
// record whose layout no file could hold (a chunk id 0, a row the table
// does not have or that holds another chunk id, a row twice, bytes beyond
// `bytes`) fails every write with Status::kCannotWrite.
struct RecordLayout {
  std::vector<StoredChunk> chunks;
  std::string bytes;

  // The stored bytes of `chunk`. Throws (std::runtime_error) when they are
  // not all within `bytes`, as in a layout whose chunks were changed by
  // hand: writing such a record fails instead of writing a damaged file.
  std::string_view BytesOf(const StoredChunk& chunk) const;
  // The chunk of field `field`, or null when the layout has none.
  const StoredChunk* FindField(int field) const;
  void AddField(int32_t id, int16_t field);
  void AddBytes(int32_t id, int16_t field, std::string_view stored);
};

// The layout member of every table record: empty for a record made in
// memory or read from a document without layout additions. Copies copy the
// layout, so that a copied record is written like its original. It takes no
// part in the records' operator==, which compares values only.
class StoredLayout {
 public:
  StoredLayout() = default;
  StoredLayout(const StoredLayout& other)
      : layout_(other.layout_ ? std::make_unique<RecordLayout>(*other.layout_) : nullptr) {}
  StoredLayout(StoredLayout&&) noexcept = default;
  StoredLayout& operator=(const StoredLayout& other) {
    if (this != &other) layout_ = other.layout_ ? std::make_unique<RecordLayout>(*other.layout_) : nullptr;
    return *this;
  }
  StoredLayout& operator=(StoredLayout&&) noexcept = default;

  explicit operator bool() const { return layout_ != nullptr; }
  const RecordLayout& operator*() const { return *layout_; }
  const RecordLayout* operator->() const { return layout_.get(); }
  RecordLayout* operator->() { return layout_.get(); }
  // Forgets the layout (null), or puts `layout` in its place.
  void reset(std::unique_ptr<RecordLayout> layout = nullptr) { layout_ = std::move(layout); }

 private:
  std::unique_ptr<RecordLayout> layout_;
};

}  // namespace tamarak

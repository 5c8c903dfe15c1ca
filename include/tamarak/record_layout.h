// How a record was stored in its file: its chunks in file order and the
// bytes of those that its fields cannot give back. Writing a record that
// remembers its layout repeats the file's form; a record without one is
// written in the canonical form (ascending chunk ids, fields at their
// default left out).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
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
//
// Records a file stores alike (a save's thousand unused pictures) hold one
// layout between them, and a copy shares its original's, until a record's
// layout is given out to be changed (`->` on a record that is not const,
// `emplace`): that record gets a layout of its own first, and from then on
// its copies get their own too, so that a pointer kept from `->` changes
// that record alone. A reference taken from a record's layout holds until
// that record's layout is given out to be changed or replaced, as a
// container's references hold until it changes. The count of holders is
// atomic: records copied from one another may live on different threads.
class StoredLayout {
 public:
  StoredLayout() = default;
  StoredLayout(const StoredLayout& other) : block_(other.block_) { Hold(); }
  StoredLayout(StoredLayout&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  // The new layout is held before the old one is let go, which may be
  // the one `other` came from.
  StoredLayout& operator=(const StoredLayout& other) {
    if (block_ != other.block_) {
      StoredLayout held(other);
      std::swap(block_, held.block_);
    }
    return *this;
  }
  StoredLayout& operator=(StoredLayout&& other) noexcept {
    if (this != &other) {
      Release();
      block_ = other.block_;
      other.block_ = nullptr;
    }
    return *this;
  }
  ~StoredLayout() { Release(); }

  explicit operator bool() const { return block_ != nullptr; }
  const RecordLayout& operator*() const { return block_->layout; }
  const RecordLayout* operator->() const { return block_ ? &block_->layout : nullptr; }
  RecordLayout* operator->() {
    Own();
    if (!block_) return nullptr;
    block_->given_out = true;
    return &block_->layout;
  }
  // Forgets the layout (null), or puts `layout` in its place.
  void reset(std::unique_ptr<RecordLayout> layout = nullptr) {
    Release();
    if (layout) block_ = Alone(std::move(*layout));
  }
  // Puts an empty layout of its own in place and gives it to be filled:
  // one allocation, where reset takes two.
  RecordLayout& emplace() {
    RecordLayout& layout = EmplaceShareable();
    block_->given_out = true;
    return layout;
  }
  // Whether the two hold the very same layout, not merely equal ones.
  bool SharesWith(const StoredLayout& other) const { return block_ != nullptr && block_ == other.block_; }

 private:
  // The reader fills a layout that the records after it may share.
  friend class LayoutRecorder;
  RecordLayout& EmplaceShareable() {
    Release();
    block_ = Alone({});
    return block_->layout;
  }

  struct Block {
    std::atomic<uint32_t> holders;
    // Given out to be changed: its record's copies take layouts of their
    // own. Set and read by the one record that holds it.
    bool given_out;
    RecordLayout layout;
  };
  // A block of one holder, not given out.
  static Block* Alone(RecordLayout layout) { return new Block{{1}, false, std::move(layout)}; }
  void Hold() {
    if (!block_) return;
    if (block_->given_out) {
      block_ = Alone(block_->layout);
      return;
    }
    block_->holders.fetch_add(1, std::memory_order_relaxed);
  }
  void Release() {
    if (block_ && block_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
    block_ = nullptr;
  }
  // The acquire pairs with Release's: a holder that let go on another
  // thread has finished reading before this one changes the layout.
  void Own() {
    if (!block_ || block_->holders.load(std::memory_order_acquire) == 1) return;
    Block* own = Alone(block_->layout);
    Release();
    block_ = own;
  }

  Block* block_ = nullptr;
};

}  // namespace tamarak

// Reading the game's binary files: raw little-endian values, BER compressed
// integers and text in the game's code page.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "streams/input_limits.h"
#include "streams/lcf_error.h"
#include "tamarak/result.h"
#include "text/text_encoding.h"

namespace tamarak {

// A sink that drops what it gets: for streams over bytes that are read
// again (stored bytes checked against a value), whose findings were
// reported when the file itself was read.
class DiscardDiagnostics : public DiagnosticSink {
 public:
  void Report(const Diagnostic&) override {}
};

class LcfInputStream {
 public:
  // Reads the whole file into memory; IsOk() tells whether that worked and
  // OpenResult() why not (missing, unreadable, not a file, too large).
  LcfInputStream(const std::string& filename, const std::string& encoding);

  // A stream over bytes already in memory (tests, fuzzing, benchmarks).
  struct FromMemory {};
  LcfInputStream(FromMemory, std::string bytes, const std::string& encoding);
  // A stream over the caller's bytes, not copied: they must outlive it.
  struct Viewing {};
  LcfInputStream(Viewing, std::string_view bytes, const std::string& encoding);

  LcfInputStream(const LcfInputStream&) = delete;
  LcfInputStream& operator=(const LcfInputStream&) = delete;

  bool IsOk() const { return ok_; }
  const Result& OpenResult() const { return open_result_; }
  const std::string& Encoding() const { return encoding_; }

  // Where warnings about the data go (see Warn), and the name they give
  // the input; without a sink they go to standard error.
  void SetDiagnostics(DiagnosticSink* sink, const std::string& name);
  // A warning about the data at the current position: something was
  // stepped over, but the file still loads.
  void Warn(const std::string& text);

  // Whether any text read so far went beyond ASCII, so that the code page
  // mattered.
  bool NonAsciiText() const { return non_ascii_text_; }

  // Reads count items of size bytes; throws LcfError unless all are there.
  void Read0(void* buffer, size_t size, size_t count);

  void Read(uint8_t& value);
  void Read(int16_t& value);
  void Read(int32_t& value);
  void Read(double& value);

  // One BER compressed integer. At the end of the file it gives 0 when the
  // bits gathered so far are all zero and throws LcfError otherwise. More
  // than five bytes, or a value beyond 32 bits, throws LcfError with the
  // position left at the integer's first byte.
  int32_t ReadInt() {
    // Most integers in a file (ids, lengths, small values) take one byte:
    // those are read here, the rest and every edge case out of line.
    if (pos_ < data_.size()) {
      const auto byte = static_cast<uint8_t>(data_[pos_]);
      if (byte < 0x80) {
        ++pos_;
        return byte;
      }
      // Two bytes hold the rest of most (up to 16383); a first byte of
      // 0x80 is a leading zero group, which the long way notes.
      if (pos_ + 1 < data_.size() && byte != 0x80) {
        const auto next = static_cast<uint8_t>(data_[pos_ + 1]);
        if (next < 0x80) {
          pos_ += 2;
          return (byte & 0x7F) << 7 | next;
        }
      }
    }
    return ReadLongInt();
  }

  // Arrays of `size` bytes; an odd remainder of 1 to 3 bytes stays unread.
  void Read(std::vector<bool>& out, uint32_t size);
  void Read(std::vector<uint8_t>& out, uint32_t size);
  void Read(std::vector<int16_t>& out, uint32_t size);
  void Read(std::vector<uint32_t>& out, uint32_t size);

  // Exactly `size` bytes of text in the game's code page, stored as UTF-8.
  // A 0 byte ends the text; what follows it in the same read is dropped.
  void ReadString(uint32_t size, std::string& out);

  // True once a read has run into the end of the file.
  bool Eof() const { return eof_; }
  // Moves the position relative to the current one.
  void Seek(int64_t offset);
  int32_t Tell() const { return static_cast<int32_t>(pos_); }
  // Makes the next read return `byte` first.
  void PushBack(uint8_t byte);

  // Bytes between the position and the end of the file; used to reject
  // counts and lengths that the file cannot hold before anything is allocated.
  size_t Remaining() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }

  // The bytes at the position, Remaining() of them, for readers that check
  // once that a value's bytes are there and then read them without a check
  // a byte; Skip(n) moves past n of them (n <= Remaining()).
  const uint8_t* Ahead() const { return reinterpret_cast<const uint8_t*>(data_.data()) + pos_; }
  void Skip(size_t bytes) { pos_ += bytes; }

  // `length` bytes of the file from `offset`, as stored (within the file).
  std::string_view Bytes(size_t offset, size_t length) const {
    return std::string_view(data_).substr(offset, length);
  }

  // Set by a read whose bytes are not the form the writer would give the
  // value it read (a BER integer with leading zero groups, text after a 0
  // byte or text that does not come back from its code page, a bool array
  // byte other than 0 and 1). The structure around values (chunk headers,
  // counts, ids) is checked by it; values themselves are checked by the
  // record reader, which writes them again.
  bool Noncanonical() const { return noncanonical_; }
  void ClearNoncanonical() { noncanonical_ = false; }
  // For a reader that finds such bytes around the values the stream reads.
  void MarkNoncanonical() { noncanonical_ = true; }

  // Set once the file showed structure that reading tolerates but writing
  // cannot repeat (a nested record shorter or longer than its chunk, a
  // chunk header with leading zero groups, a size chunk that disagrees with
  // the chunk it counts): such a file is written in the regular form, so it
  // does not come back byte for byte.
  bool Irregular() const { return irregular_; }
  // Notes such structure at byte `offset`. The first place of a file is
  // also a warning, so that no one is told "byte for byte" and gets
  // another file: `found` says what is there ("a record takes 4 bytes where
  // the length of its chunk says 2"), `correction` what a pack writes
  // instead ("correct the length").
  void MarkIrregular(int64_t offset, const std::string& found, const std::string& correction);
  // A nested record or list of records (`what`) that began at `start` in a
  // chunk of `length` bytes has been read; `terminated`: its closing 0 was
  // there. Marks the file irregular unless it filled its chunk exactly.
  // Notes size chunks that disagree with what they count, or stand apart
  // from it, without a warning: reading ignores their value, so writing
  // the computed one changes nothing that the file holds.
  void MarkIrregularSizes() { irregular_ = true; }
  void CheckNestedEnd(int64_t start, uint32_t length, bool terminated, const char* what);

  // State of whoever reads structure from the stream for the length of one
  // read (the record reader's, records/read_context.h): the stream only
  // carries it, so that it learns nothing of records.
  void* ReaderState() const { return reader_state_; }
  void SetReaderState(void* state) { reader_state_ = state; }

  // Makes room for `count` more `element` records of `size` bytes in a list
  // that holds `held`; throws LcfError where the file would make them take
  // far more memory than any real one could (see input_limits.h).
  void TakeListElements(size_t held, size_t count, size_t size, const char* element) {
    // Runs once per event command: the refusal is worded only when there
    // is one.
    if (count <= kMaxListElements - std::min(held, kMaxListElements) && budget_.Take(count, size)) return;
    throw LcfError(ListRefusal(budget_, held, count, element));
  }

 private:
  void Need(size_t bytes, const char* invariant);
  int32_t ReadLongInt();

  std::string filename_;
  std::string encoding_;
  CodePageText text_;      // encoding_, resolved once for every string
  std::string owned_;      // the bytes, where the stream holds them
  std::string_view data_;  // the bytes read
  size_t pos_ = 0;
  bool ok_ = false;
  bool eof_ = false;
  bool noncanonical_ = false;
  bool irregular_ = false;
  bool warned_irregular_ = false;
  bool non_ascii_text_ = false;
  DiagnosticSink* sink_ = nullptr;
  void* reader_state_ = nullptr;
  Result open_result_;
  RecordBudget budget_;
};

}  // namespace tamarak

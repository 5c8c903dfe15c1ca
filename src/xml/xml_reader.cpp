#include "xml/xml_reader.h"

#include <expat.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/file_system.h"
#include "text/format_text.h"

namespace tamarak {

namespace {
// Whether the bytes at `p` (`available` of them) begin a character in
// UTF-8: ASCII, or a lead byte with its continuation bytes, in the
// shortest form, outside the surrogates and at most U+10FFFF. Bytes cut
// off by the end of what is at hand may still be one.
bool BeginsUtf8Character(const unsigned char* p, size_t available) {
  if (available == 0 || p[0] < 0x80) return true;
  int extra = 0;
  uint32_t code = 0;
  if (p[0] >= 0xC2 && p[0] <= 0xDF) {
    extra = 1, code = p[0] & 0x1F;
  } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
    extra = 2, code = p[0] & 0x0F;
  } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
    extra = 3, code = p[0] & 0x07;
  } else {
    return false;
  }
  for (int i = 1; i <= extra; ++i) {
    if (static_cast<size_t>(i) >= available) return true;
    if ((p[i] & 0xC0) != 0x80) return false;
    code = code << 6 | (p[i] & 0x3F);
  }
  const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
  return code >= least[extra] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// The line feeds in [p, end), and whether a carriage return is among the
// bytes; bytes up to `readable` may be read. Where the processor has 16-byte
// vectors, 16 bytes are compared at once (the last block, reaching past
// `end`, has its extra bytes masked off): the count moves a line or so at a
// time, and a loop over single bytes, or calls, cost more than the line.
int LineFeeds(const char* p, const char* end, const char* readable, bool& carriage_return) {
#if defined(__SSE2__)
  const __m128i feed = _mm_set1_epi8('\n'), back = _mm_set1_epi8('\r');
  int feeds = 0;
  unsigned returns = 0;
  for (; end - p >= 16 || (p < end && readable - p >= 16); p += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned keep = end - p >= 16 ? 0xFFFFu : (1u << (end - p)) - 1;
    // A block holds a line feed or two: they are counted one by one.
    for (unsigned feed_bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, feed))) & keep;
         feed_bits != 0; feed_bits &= feed_bits - 1)
      ++feeds;
    returns |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, back))) & keep;
  }
  for (; p < end; ++p) {
    feeds += *p == '\n';
    returns |= *p == '\r';
  }
  carriage_return = returns != 0;
  return feeds;
#else
  (void)readable;
  carriage_return = std::memchr(p, '\r', static_cast<size_t>(end - p)) != nullptr;
  int feeds = 0;
  while (const void* found = std::memchr(p, '\n', static_cast<size_t>(end - p))) {
    ++feeds;
    p = static_cast<const char*>(found) + 1;
  }
  return feeds;
#endif
}

// The line feed of every line break the parser gives.
constexpr char kLineFeed[] = "\n";

// A document in UTF-16, as the parser recognises it from its first bytes.
bool LooksLikeUtf16(const unsigned char* p, size_t available) {
  if (available < 2) return false;
  return (p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF) || (p[0] == '<' && p[1] == 0) ||
         (p[0] == 0 && p[1] == '<');
}
}  // namespace

void XmlHandler::CharacterData(XmlInput&, std::string_view) {}
void XmlHandler::EndElement(XmlInput&, const char*) {}

XmlInput::XmlInput(std::FILE* stream, std::string name, DiagnosticSink* diagnostics)
    : filename_(std::move(name)), stream_(stream), sink_(diagnostics ? diagnostics : &standard_error_) {
  CreateParser();
}

XmlInput::XmlInput(const std::string& filename, DiagnosticSink* diagnostics)
    : filename_(filename), sink_(diagnostics ? diagnostics : &standard_error_) {
  // Binary mode: the parser handles line ends itself, on every system alike.
  open_result_ = OpenInputFile(filename, kMaxDocumentFileSize, stream_);
  CreateParser();
}

XmlInput::XmlInput(FromMemory, std::string document, DiagnosticSink* diagnostics, std::string name)
    : filename_(std::move(name)),
      memory_(true),
      owned_document_(std::move(document)),
      document_(owned_document_),
      sink_(diagnostics ? diagnostics : &standard_error_) {
  CreateParser();
}

XmlInput::XmlInput(Viewing, std::string_view document, DiagnosticSink* diagnostics, std::string name)
    : filename_(std::move(name)), memory_(true), document_(document), sink_(diagnostics ? diagnostics : &standard_error_) {
  CreateParser();
}

void XmlInput::CreateParser() {
  handlers_.emplace_back();
  parser_ = XML_ParserCreate("UTF-8");
  if (!parser_) return;
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, &XmlInput::OnStart, &XmlInput::OnEnd);
  XML_SetCharacterDataHandler(parser_, &XmlInput::OnText);
}

XmlInput::~XmlInput() {
  if (stream_) std::fclose(stream_);
  if (parser_) XML_ParserFree(parser_);
  while (!handlers_.empty()) {
    ReleaseTop();
    handlers_.pop_back();
  }
}

void XmlInput::Release(const Entry& entry) {
  if (entry.in_room) {
    entry.handler->~XmlHandler();
  } else {
    delete entry.handler;
  }
}

// A handler may stand in several consecutive entries; it is released with
// the lowest of them.
void XmlInput::ReleaseTop() {
  const Entry& top = handlers_.back();
  const XmlHandler* below = handlers_.size() > 1 ? handlers_[handlers_.size() - 2].handler : nullptr;
  if (top.handler && top.handler != below) Release(top);
  handlers_.back() = {};
}

void* XmlInput::TopRoom() {
  ReleaseTop();
  const size_t depth = handlers_.size() - 1;
  while (rooms_.size() <= depth) rooms_.push_back(std::make_unique<Room>());
  return rooms_[depth]->bytes;
}

bool XmlInput::IsOk() const { return (memory_ || (stream_ && !std::ferror(stream_))) && parser_; }

void XmlInput::InstallHandler(XmlHandler* handler) {
  ReleaseTop();
  handlers_.back() = {handler, false};
}

// A document in memory is given to the parser in as few calls as its
// buffer allows (one for all but the largest), which costs it the least;
// markup running on past its bound is found between two slices.
bool XmlInput::FeedMemorySlice(bool& finished, size_t& count) {
  count = std::min(kMemorySlice, document_.size() - document_pos_);
  if (document_pos_ + count < document_.size() && EndsWithReturn(document_.data() + document_pos_, count)) --count;
  finished = document_pos_ + count == document_.size();
  // An empty view may have no bytes at all behind it (a null pointer).
  const char* at = count > 0 ? document_.data() + document_pos_ : "";
  KeepText();
  parser_buffer_known_ = false;
  if (document_pos_ == 0) {
    utf16_ = LooksLikeUtf16(reinterpret_cast<const unsigned char*>(at), count);
    window_ = {document_.data(), 0, document_.size()};
  }
  document_pos_ += count;
  in_last_slice_ = finished;
  tags_fit_ = document_.size() <= kMaxTextBytes;
  return XML_Parse(parser_, at, static_cast<int>(count), finished) != XML_STATUS_ERROR;
}

// A file is read a slice at a time straight into the parser's buffer, the
// one copy of it there is: the reader holds a slice, not the document,
// whatever the document's size. Where the file cannot be read to its end
// (a read error, or it grew past the bound it was opened with), what was
// read is still parsed, so that its problems come first, and reading it is
// then said to have failed.
bool XmlInput::FeedFileSlice(bool& finished, size_t& count) {
  const size_t wanted = file_fed_ == 0 ? FirstSlice() : kFileSlice;
  KeepText();
  parser_buffer_known_ = false;
  char* bytes = static_cast<char*>(XML_GetBuffer(parser_, static_cast<int>(wanted)));
  if (!bytes) throw std::bad_alloc();
  const size_t carried = carried_return_ ? 1 : 0;
  if (carried_return_) bytes[0] = '\r';
  carried_return_ = false;
  // A file that could not go back to where reading starts is not read.
  count = carried + (cut_short_ ? 0 : std::fread(bytes + carried, 1, wanted - carried, stream_));
  const uint64_t limit = kMaxDocumentFileSize;
  if (file_fed_ + count > limit) {
    count = static_cast<size_t>(limit - file_fed_);
    cut_short_ = true;
  }
  cut_short_ = cut_short_ || std::ferror(stream_);
  finished = !cut_short_ && count < wanted && std::feof(stream_);
  if (!finished && !cut_short_ && EndsWithReturn(bytes, count)) {
    --count;
    carried_return_ = true;
  }
  if (file_fed_ == 0) utf16_ = LooksLikeUtf16(reinterpret_cast<const unsigned char*>(bytes), count);
  window_ = {bytes, file_fed_, count};
  file_fed_ += count;
  in_last_slice_ = finished;
  tags_fit_ = finished && file_fed_ <= kMaxTextBytes;
  return XML_ParseBuffer(parser_, static_cast<int>(count), finished) != XML_STATUS_ERROR;
}

// Whether a slice of `count` bytes at `bytes` ends in a carriage return.
// Such a one is kept for the next slice: the parser, given a carriage
// return at the end of a slice after the document element, counts it as a
// line and the line feed after it as another.
bool XmlInput::EndsWithReturn(const char* bytes, size_t count) { return count > 1 && bytes[count - 1] == '\r'; }

// A file smaller than a slice, as most are, is read in one piece of its own
// size, and one byte more to find its end in the same read: the parser's
// buffer is then no larger than the file. The size is only a hint: what is
// read is what counts.
size_t XmlInput::FirstSlice() {
  const long start = std::ftell(stream_);
  if (start < 0) return kFileSlice;
  const bool at_end = std::fseek(stream_, 0, SEEK_END) == 0;
  const long end = at_end ? std::ftell(stream_) : -1;
  // Back where reading starts, whether or not the end was found; a file
  // that cannot go back there cannot be read.
  if (std::fseek(stream_, start, SEEK_SET) != 0) cut_short_ = true;
  if (end < start || static_cast<uint64_t>(end - start) >= kFileSlice) return kFileSlice;
  return static_cast<size_t>(end - start) + 1;
}

bool XmlInput::Parse() {
  bool finished = false;
  bool well_formed = true;
  size_t fed = 0;
  // The last slice is always marked final, so that a document cut short
  // (end tags missing) is reported as an error. After an error the parser
  // would only repeat it for every slice that follows, so reading stops.
  while (!finished && well_formed) {
    if (!IsOk() || cut_short_) {
      Error("the document could not be read to its end");
      well_formed = false;
      break;
    }
    size_t count = 0;
    const bool parsed = memory_ ? FeedMemorySlice(finished, count) : FeedFileSlice(finished, count);
    fed += count;
    if (!parsed) {
      // Out of memory is no fault of the document: it fails as memory
      // running out anywhere else in reading does.
      if (XML_GetErrorCode(parser_) == XML_ERROR_NO_MEMORY) throw std::bad_alloc();
      if (!refused_) ReportParserError();
      well_formed = false;
    } else if (TagTooLong(fed)) {
      RefuseLongMarkup();
      well_formed = false;
    }
  }
  if (unshown_ > 0)
    Report(Diagnostic::Severity::kProblem, 0, 0,
           std::to_string(unshown_) + (unshown_ == 1 ? " more problem was" : " more problems were") + " not shown");
  return well_formed;
}

// Always reported, even past the limit: it is why the document was refused.
void XmlInput::ReportParserError() {
  ++problems_;
  error_line_ = static_cast<int>(XML_GetCurrentLineNumber(parser_));
  if (error_line_ == 0) error_line_ = 1;
  int column = static_cast<int>(XML_GetCurrentColumnNumber(parser_)) + 1;
  std::string text = XML_ErrorString(XML_GetErrorCode(parser_));
  not_utf8_ = XML_GetErrorCode(parser_) == XML_ERROR_INVALID_TOKEN && IsNotUtf8Here();
  if (not_utf8_) text = "not UTF-8 text; documents are UTF-8: save it as UTF-8 in your editor";
  Report(Diagnostic::Severity::kProblem, error_line_, column, std::move(text));
}

// The parser stops at the first byte that is no UTF-8, and calls it an
// invalid token like any other: a document saved in an ANSI code page
// stops at its first letter beyond ASCII.
bool XmlInput::IsNotUtf8Here() const {
  if (utf16_) return false;
  int offset = 0, size = 0;
  const char* context = XML_GetInputContext(parser_, &offset, &size);
  if (!context || offset < 0 || offset >= size) return false;
  return !BeginsUtf8Character(reinterpret_cast<const unsigned char*>(context) + offset,
                              static_cast<size_t>(size - offset));
}

// Expat keeps an unfinished piece of markup whole until it ends. Where it
// last stopped is the start of that piece; it does not always say so (it
// may wait for more data before looking again, and it forgets the place
// when it moves its buffer), and then the last place it gave still holds.
bool XmlInput::TagTooLong(size_t fed) {
  XML_Index stopped = XML_GetCurrentByteIndex(parser_);
  if (stopped >= 0) stopped_at_ = static_cast<size_t>(stopped);
  return fed - stopped_at_ > kMaxTextBytes;
}

// Out of line, as the one below, for the path every start tag takes.
__attribute__((noinline, cold)) void XmlInput::RefuseDeepNesting() {
  Refuse("elements nested more than " + std::to_string(kMaxElementDepth) + " deep, far deeper than any real file has");
}

// Out of line, so that the text's own path, taken for every piece, makes
// no room for the message.
__attribute__((noinline, cold)) void XmlInput::RefuseLongText() {
  Refuse("the text of one element is longer than " + DescribeSize(kMaxTextBytes) +
         ", far longer than any real file has");
}

void XmlInput::RefuseLongMarkup() {
  Refuse("a tag, comment or declaration longer than " + DescribeSize(kMaxTextBytes) +
         ", far longer than any real file has");
}

// Like the parser's error, always reported: it is why reading stopped.
void XmlInput::Refuse(const std::string& why) {
  refused_ = true;
  XML_StopParser(parser_, XML_FALSE);
  ++problems_;
  error_line_ = static_cast<int>(XML_GetCurrentLineNumber(parser_));
  if (error_line_ == 0) error_line_ = 1;
  Report(Diagnostic::Severity::kProblem, error_line_, 0, why + "; reading stopped there.");
}

bool XmlInput::TakeListElement(size_t held, size_t size, const char* element) {
  if (refused_) return false;
  std::string refusal = TakeListElements(budget_, held, 1, size, element);
  if (!refusal.empty()) Refuse(refusal);
  return refusal.empty();
}

void XmlInput::Report(Diagnostic::Severity severity, int line, int column, std::string text) {
  Diagnostic diagnostic;
  diagnostic.severity = severity;
  diagnostic.file = filename_;
  diagnostic.line = line;
  diagnostic.column = column;
  diagnostic.text = std::move(text);
  sink_->Report(diagnostic);
}

// Once reading is refused, the events Expat still delivers are dropped.
void XmlInput::OnStart(void* self, const char* name, const char** attributes) {
  auto& reader = *static_cast<XmlInput*>(self);
  if (reader.refused_) return;
  // The first entry stands for no element.
  if (reader.handlers_.size() > kMaxElementDepth) return reader.RefuseDeepNesting();
  // A start tag is whole in what the parser holds, however long; measured
  // here, it is refused where it starts, not a slice later. In a document
  // no longer than the bound, none can be.
  if (!reader.tags_fit_ && static_cast<size_t>(XML_GetCurrentByteCount(reader.parser_)) > kMaxTextBytes)
    return reader.RefuseLongMarkup();
  reader.handlers_.push_back(reader.handlers_.back());
  if (XmlHandler* handler = reader.handlers_.back().handler) handler->StartElement(reader, name, attributes);
  reader.text_.clear();
  reader.piece_count_ = 0;
  reader.text_size_ = 0;
  reader.text_bound_from_ = 0;
  reader.after_end_ = false;
}

void XmlInput::OnEnd(void* self, const char* name) {
  auto& reader = *static_cast<XmlInput*>(self);
  if (reader.refused_) return;
  XmlHandler* served = reader.handlers_.back().handler;
  if (served) served->CharacterData(reader, reader.Text());
  // The parent's text is not its last child's: an element that holds
  // others is given none.
  reader.text_.clear();
  reader.piece_count_ = 0;
  // What follows an element's end (the white space before the next tag) is
  // not its text: it is bounded from here, so an element at the bound
  // reads as writing leaves it.
  reader.text_bound_from_ = reader.text_size_;
  reader.after_end_ = true;
  reader.ReleaseTop();
  reader.handlers_.pop_back();
  if (XmlHandler* parent = reader.handlers_.back().handler) parent->EndElement(reader, name);
}

// Every piece of text comes here, most of them white space after an end
// tag: that path is kept free of what keeping a piece takes.
void XmlInput::OnText(void* self, const char* text, int length) {
  auto& reader = *static_cast<XmlInput*>(self);
  const size_t size = static_cast<size_t>(length);
  if (reader.refused_) return;
  if (reader.text_size_ - reader.text_bound_from_ + size > kMaxTextBytes) return reader.RefuseLongText();
  reader.text_size_ += size;
  if (!reader.after_end_) reader.KeepPiece(text, size);
}

__attribute__((noinline)) void XmlInput::KeepPiece(const char* text, size_t size) {
  if (size == 1 && *text == '\n') text = kLineFeed;
  if (piece_count_ < kPieces && (text == kLineFeed || InParserBuffer(text, size))) {
    pieces_[piece_count_++] = std::string_view(text, size);
    return;
  }
  AddText(text, size);
}

// A piece in the parser's buffer stays where it is until the parser is
// called again. The parser gives a line break as a character of its own,
// outside its buffer, and a reference's character, and text it converted
// from another encoding, from buffers it reuses: a line feed stands for
// itself (above), the rest is copied.
void XmlInput::AddText(const char* text, size_t length) {
  KeepText();
  if (text == kLineFeed || InParserBuffer(text, length)) {
    pieces_[piece_count_++] = std::string_view(text, length);
  } else {
    text_.append(text, length);
  }
}

std::string_view XmlInput::Text() {
  if (piece_count_ == 1 && text_.empty()) return pieces_[0];
  KeepText();
  return text_;
}

void XmlInput::KeepText() {
  for (size_t i = 0; i < piece_count_; ++i) text_.append(pieces_[i]);
  piece_count_ = 0;
}

bool XmlInput::InParserBuffer(const char* text, size_t length) {
  if (!parser_buffer_known_) {
    int offset = 0, size = 0;
    parser_buffer_ = XML_GetInputContext(parser_, &offset, &size);
    parser_buffer_size_ = parser_buffer_ && size > 0 ? static_cast<size_t>(size) : 0;
    parser_buffer_known_ = true;
  }
  const auto at = reinterpret_cast<uintptr_t>(text), from = reinterpret_cast<uintptr_t>(parser_buffer_);
  return at >= from && at - from <= parser_buffer_size_ && length <= parser_buffer_size_ - (at - from);
}

void XmlInput::Error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatText(format, args);
  va_end(args);
  Problem(CurrentLine(), std::move(text));
}

void XmlInput::ErrorAt(int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatText(format, args);
  va_end(args);
  Problem(line, std::move(text));
}

// The parser counts lines by stepping through every character since the
// last place it was asked for, as slowly as it parses. It does so anyway
// at the end of every slice but the last, so within those it is asked;
// in the last slice, all of a document of one slice, which it would not
// step through otherwise, the lines are counted here in a loop the
// compiler makes vector code of, the same way: a line feed, a carriage
// return, or the two together. The count starts from the parser's at the
// first place asked for in that slice. A document in UTF-16, whose bytes
// are no characters, and a place before the slice (a start tag begun in
// the slice before) are left to the parser.
int XmlInput::CurrentLine() const {
  if (!parser_) return 0;
  const XML_Index at = XML_GetCurrentByteIndex(parser_);
  if (!CountsAt(at)) return static_cast<int>(XML_GetCurrentLineNumber(parser_));
  BeginCounting(static_cast<size_t>(at));
  return LineAt(static_cast<int64_t>(at) + 1);
}

// A place is the byte after the tag's start where its line is counted
// here (a place in the last slice, whose bytes stay at hand to count them
// when asked), and its line, negated, where the parser counts it.
int64_t XmlInput::Place() const {
  const XML_Index at = parser_ ? XML_GetCurrentByteIndex(parser_) : -1;
  if (!CountsAt(at)) return -static_cast<int64_t>(std::max(CurrentLine(), 1));
  BeginCounting(static_cast<size_t>(at));
  return static_cast<int64_t>(at) + 1;
}

// Places are asked for in any order, but each is at or before the tag
// being served: the count moves forward to the place, or counts back to it
// from where it is.
int XmlInput::LineAt(int64_t place) const {
  if (place <= 0) return static_cast<int>(-place);
  const size_t at = static_cast<size_t>(place - 1);
  if (at < counted_to_) return counted_lines_ - LineBreaks(at, counted_to_);
  counted_lines_ += LineBreaks(counted_to_, at);
  counted_to_ = at;
  return counted_lines_;
}

// The places asked for are tags, in the order of the document: the count
// only moves forward.
bool XmlInput::CountsAt(int64_t at) const {
  return !utf16_ && in_last_slice_ && at >= 0 && static_cast<size_t>(at) >= window_.from &&
         static_cast<size_t>(at) <= window_.from + window_.size && !(counting_ && static_cast<size_t>(at) < counted_to_);
}

void XmlInput::BeginCounting(size_t at) const {
  if (counting_) return;
  counting_ = true;
  counted_to_ = at;
  counted_lines_ = static_cast<int>(XML_GetCurrentLineNumber(parser_));
}

// The line breaks in bytes [from, to) of the document, both within the
// bytes at hand. A line feed right after a carriage return ends no line of
// its own. The count starts at a tag, so a byte before the bytes at hand
// is never needed. A document without carriage returns, as the writer
// makes them, has its line feeds counted alone (LineFeeds); the rest are
// counted a byte at a time.
int XmlInput::LineBreaks(size_t from, size_t to) const {
  const char* text = window_.bytes + (from - window_.from);
  const size_t count = to - from;
  if (count == 0) return 0;
  const char before = from > window_.from ? text[-1] : '\0';
  bool carriage_return = before == '\r';
  if (!carriage_return) {
    const int feeds = LineFeeds(text, text + count, window_.bytes + window_.size, carriage_return);
    if (!carriage_return) return feeds;
  }
  size_t breaks = (text[0] == '\r') | ((text[0] == '\n') & (before != '\r'));
  for (size_t i = 1; i < count; ++i) breaks += (text[i] == '\r') | ((text[i] == '\n') & (text[i - 1] != '\r'));
  return static_cast<int>(breaks);
}

void XmlInput::Problem(int line, std::string text) {
  ++problems_;
  if (shown_ >= limit_) {
    ++unshown_;
    return;
  }
  ++shown_;
  Report(Diagnostic::Severity::kProblem, line, 0, std::move(text));
}

void XmlInput::WarnUnreadable(std::string_view text, const char* field) {
  // Long texts (whole lists) are shortened; the field name finds them.
  const size_t kShown = 40;
  std::string shown = text.size() > kShown ? std::string(text.substr(0, kShown)) + "..." : std::string(text);
  Error("Unreadable value '%s' in field '%s'", shown.c_str(), field);
}

}  // namespace tamarak

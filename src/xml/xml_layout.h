// How a record's stored layout travels in its document: as additions a
// person never needs to touch, written only for what differs from the
// canonical form.
//
// On the record's element:
//   stored_defaults="a b"  fields the file stores although they hold their
//                          default (left out otherwise)
//   chunk_order="a 0x17 b" the file's chunk order, when it is not ascending
//                          (field names, and chunk ids of kept chunks)
//   without_size="a"       fields stored without the size chunk that the
//                          canonical form puts before them
//   not_stored="a"         fields always written in the canonical form that
//                          the file leaves out (only when nothing else says
//                          that the record has a layout)
// On a field's element:
//   stored_bytes="01 00"   the chunk's bytes when they are not the codec's
//                          own form of the value; written again as long as
//                          the value is the one they read back as
// Among the fields, at the place of its chunk id:
//   <chunk id="0x17">0A 0B</chunk>  a chunk the table does not declare, or
//                          the earlier chunk of a field stored twice
#pragma once

#include <bitset>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "text/hex_pairs.h"
#include "records/layout_annotations.h"
#include "records/record_codec.h"
#include "xml/xml_reader.h"
#include "xml/xml_writer.h"

namespace tamarak {

namespace xml_layout {
// The attribute and element names of the additions.
constexpr const char* kStoredDefaults = "stored_defaults";
constexpr const char* kChunkOrder = "chunk_order";
// On a record whose file broke a rule between its fields (a count unequal
// to its list, record_agreements.h): the document keeps the values as the
// file stored them, and reading it does not hold the rules against them.
constexpr const char* kUnequal = "unequal";
constexpr const char* kUnequalKept = "kept";
constexpr const char* kWithoutSize = "without_size";
constexpr const char* kNotStored = "not_stored";
constexpr const char* kStoredBytes = "stored_bytes";
constexpr const char* kChunk = "chunk";

// "0x17".
std::string ChunkIdText(int32_t id);
// A chunk id written as 0x17 or 23: 1 to 2^32 - 1 (0 ends a record).
bool ReadChunkId(const std::string& text, int32_t& id);
// The words of a list attribute, split at white space.
std::vector<std::string> Words(const char* text);
// The value of attribute `name`, or null.
const char* FindAttribute(const char** attributes, const char* name);
// Whether the attributes hold any record-level addition.
bool HasRecordAdditions(const char** attributes);
// The attributes a record's start tag may hold beyond its id, found in
// one pass over them; null for those it does not hold.
struct RecordAttributes {
  const char* stored_defaults = nullptr;
  const char* chunk_order = nullptr;
  const char* without_size = nullptr;
  const char* not_stored = nullptr;
  const char* unequal = nullptr;
  bool AnyAddition() const { return stored_defaults || chunk_order || without_size || not_stored; }
};
RecordAttributes FindRecordAttributes(const char** attributes);
// Reports an addition that cannot be used as a problem of the document.
void ReportBadAddition(XmlInput& reader, const char* where, const char* addition, const std::string& text,
                       const char* why);
}  // namespace xml_layout

// The record-level attributes of a record with a layout, from its
// annotations (layout_annotations.h).
struct RecordWritePlan;
void AppendLayoutAttributes(std::string& attributes, const RecordWritePlan& plan,
                            const LayoutAnnotations& annotations);

// The same for a record with a plain layout, put at `at`, which has room
// for PlainLayoutAttributesRoom(plan) bytes and XmlOutput::kSlack more;
// returns their end.
char* PutPlainLayoutAttributes(char* at, const RecordWritePlan& plan, const OrderedAnnotations& annotations);
size_t PlainLayoutAttributesRoom(const RecordWritePlan& plan);

// The fields of a record with a layout in order that has stored bytes or
// kept chunks: those of each field with it, the kept chunks among them
// where their ids place them, as WriteFieldsWithLayout writes them.
void WriteFieldsInOrder(const RecordWritePlan& plan, const void* record, const RecordLayout& layout, XmlOutput& out);

// The fields of a record with a layout: each with its stored bytes, and the
// kept chunks among them where the annotations place them.
void WriteFieldsWithLayout(const RecordWritePlan& plan, const void* record, const LayoutAnnotations& annotations,
                           XmlOutput& out);

// The additions read from one record's element, as annotations that give
// its layout once the element ends and every value is known.
class LayoutAdditions {
 public:
  explicit LayoutAdditions(const RecordDescriptor& type) : type_(type) {}
  // The record-level attributes of the record's start tag.
  void ReadAttributes(XmlInput& reader, const char** attributes);
  void ReadAttributes(XmlInput& reader, const xml_layout::RecordAttributes& attributes);
  // The stored_bytes of the field in row `row`.
  void FieldBytes(XmlInput& reader, int row, const std::string& text);
  // A chunk element's start tag, and its text.
  void BeginChunk(XmlInput& reader, const char** attributes);
  void ChunkBytes(XmlInput& reader, const std::string& text);

  // The layout, or null when an addition could not be used (the record is
  // then written in the canonical form).
  std::unique_ptr<RecordLayout> Build(XmlInput& reader, const void* record);

 private:
  void Bad(XmlInput& reader, const std::string& where, const char* addition, const std::string& text,
           const char* why);
  int RowOf(std::string_view name) const;
  void ReadNames(XmlInput& reader, const char* text, const char* addition, std::vector<int16_t>* rows);
  // The words of chunk_order as field rows and kept chunk ids; false after
  // reporting a name no field has or a field named twice.
  bool ReadOrder(XmlInput& reader);

  const RecordDescriptor& type_;
  bool bad_ = false;
  std::vector<std::string> order_;
  LayoutAnnotations annotations_;
  bool chunk_ok_ = false;
  int32_t chunk_id_ = 0;
};

}  // namespace tamarak

// The comparison of two records of one type, by field path, over the
// record model.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "model/field_values.h"
#include "tamarak/field_paths.h"
#include "tamarak/record_layout.h"

namespace tamarak {

namespace {

// Finds the differences between two records of the same type and lists them with the paths of the
// fields. Compare starts a Comparer on the two roots, which walks both in step along the member
// tables of the record model: records go member by member, lists pair their elements by id or by
// position, arrays are compared by element or as a map layer, and the rest as single values. What
// differs is appended to one shared vector in the order of the walk, so equal records give an
// empty result.
std::string Join(const std::string& prefix, const char* name) { return prefix.empty() ? name : prefix + "." + name; }
std::string Indexed(const std::string& path, int64_t key) { return path + "[" + std::to_string(key) + "]"; }

// A map's layers hold one tile per position, row by row: an array of
// width x height elements in a record with integer members of those names.
bool LayerWidth(const ValueType& record, const void* a, const void* b, size_t size_a, size_t size_b,
                int32_t& width) {
  // Both records must agree on a positive width and on the height, and both arrays must be exactly
  // width * height long; if not, the caller compares them as plain arrays. A 20 x 15 map needs 300
  // elements.
  const MemberInfo* w = record.Member("width");
  const MemberInfo* h = record.Member("height");
  if (!w || !h || w->type->kind != ValueKind::kInteger || h->type->kind != ValueKind::kInteger) return false;
  int64_t width_a = w->type->get(w->In(a)), height_a = h->type->get(h->In(a));
  int64_t width_b = w->type->get(w->In(b)), height_b = h->type->get(h->In(b));
  if (width_a <= 0 || width_a != width_b || height_a != height_b) return false;
  // A negative height fails here, as no size equals a negative product.
  if (static_cast<int64_t>(size_a) != width_a * height_a || size_b != size_a) return false;
  width = static_cast<int32_t>(width_a);
  return true;
}

// "canonical", or the chunks in stored order ("01 0b* 15 (+2 kept)"), a
// star marking those written from stored bytes.
std::string LayoutSummary(const RecordLayout* layout) {
  if (!layout) return "canonical";
  std::string text;
  int kept = 0;
  for (const StoredChunk& chunk : layout->chunks) {
    // Kept chunks are counted, not listed, so their place among the others does not show in the
    // text.
    if (chunk.field == StoredChunk::kKept) {
      ++kept;
      continue;
    }
    char id[16];
    std::snprintf(id, sizeof id, "%02x", static_cast<unsigned>(chunk.id));
    if (!text.empty()) text += ' ';
    text += id;
    if (chunk.has_bytes) text += '*';
  }
  if (kept > 0) text += " (+" + std::to_string(kept) + " kept)";
  return text.empty() ? "no chunks" : text;
}

// Stricter than LayoutSummary: the place of kept chunks and the stored bytes count too, so two
// layouts that differ here can still have the same summary.
bool SameLayout(const RecordLayout* a, const RecordLayout* b) {
  // With a null on either side, the two are the same only if both are null.
  if (!a || !b) return a == b;
  if (a->chunks.size() != b->chunks.size()) return false;
  for (size_t i = 0; i < a->chunks.size(); ++i) {
    const StoredChunk& x = a->chunks[i];
    const StoredChunk& y = b->chunks[i];
    if (x.id != y.id || x.field != y.field || x.has_bytes != y.has_bytes) return false;
    if (x.has_bytes && a->BytesOf(x) != b->BytesOf(y)) return false;
  }
  return true;
}

class Comparer {
 public:
  // Both are held by reference, so the options and the vector must outlive the Comparer.
  Comparer(const CompareOptions& options, std::vector<Difference>& out) : options_(options), out_(out) {}

  // Record does not send arrays this way but calls Array itself, because spotting a map layer
  // takes the record around the array.
  void Value(const ValueType& type, const void* a, const void* b, const std::string& path) {
    switch (type.kind) {
      case ValueKind::kRecord:
        Record(type, a, b, path);
        break;
      case ValueKind::kList:
        if (type.has_ids)
          ListById(type, a, b, path);
        else
          ListByPosition(type, a, b, path);
        break;
      default:
        if (!SameScalar(type, a, b))
          Add(Difference::Change::kValue, path, ValueText(ValueRef{&type, a}), ValueText(ValueRef{&type, b}), &type);
    }
  }

 private:
  const CompareOptions& options_;
  std::vector<Difference>& out_;

  static bool SameScalar(const ValueType& type, const void* a, const void* b) {
    if (type.kind == ValueKind::kReal) {
      double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
      // Comparing the bytes tells 0.0 from -0.0, which == would not. The second test makes two
      // NaNs equal whatever their bits, since a NaN differs from itself.
      return std::memcmp(&x, &y, sizeof x) == 0 || (x != x && y != y);
    }
    if (type.kind == ValueKind::kText) return *static_cast<const std::string*>(a) == *static_cast<const std::string*>(b);
    return type.get(a) == type.get(b);
  }

  void Add(Difference::Change change, const std::string& path, std::string before = "", std::string after = "",
           const ValueType* type = nullptr) {
    Difference difference;
    difference.change = change;
    difference.type = type;
    difference.path = path;
    difference.before = std::move(before);
    difference.after = std::move(after);
    out_.push_back(std::move(difference));
  }

  void Record(const ValueType& type, const void* a, const void* b, const std::string& path) {
    // Done before the members, so a record's layout entry precedes those of its fields.
    if (options_.layout && type.layout && !SameLayout(type.layout(a), type.layout(b)))
      Add(Difference::Change::kLayout, path, LayoutSummary(type.layout(a)), LayoutSummary(type.layout(b)));
    for (const MemberInfo& member : type) {
      const void* x = member.In(a);
      const void* y = member.In(b);
      std::string member_path = Join(path, member.name);
      if (member.type->kind == ValueKind::kArray)
        Array(*member.type, x, y, member_path, type, a, b);
      else
        Value(*member.type, x, y, member_path);
    }
  }

  // Element by element up to the shorter length; each element beyond it is
  // one array's alone, reported as added or removed with its value, so that
  // an array grown by zeros or cut short still shows.
  void Array(const ValueType& type, const void* a, const void* b, const std::string& path, const ValueType& record,
             const void* record_a, const void* record_b) {
    size_t size_a = type.size(a), size_b = type.size(b);
    int32_t width = 0;
    // Tried first, so that a changed map layer becomes one entry with positions instead of one
    // entry per tile.
    if (LayerWidth(record, record_a, record_b, size_a, size_b, width)) return Layer(type, a, b, path, width);
    for (size_t i = 0; i < std::max(size_a, size_b); ++i) {
      std::string element = Indexed(path, static_cast<int64_t>(i + 1));
      if (i >= size_b) {
        // i lies past the end of b here, so only a may be asked for the element.
        Add(Difference::Change::kRemoved, element, ElementText(*type.element, type.get_at(a, i)), "", type.element);
      } else if (i >= size_a) {
        Add(Difference::Change::kAdded, element, "", ElementText(*type.element, type.get_at(b, i)), type.element);
      } else {
        int64_t x = type.get_at(a, i), y = type.get_at(b, i);
        if (x != y)
          Add(Difference::Change::kValue, element, ElementText(*type.element, x), ElementText(*type.element, y),
              type.element);
      }
    }
  }

  void Layer(const ValueType& type, const void* a, const void* b, const std::string& path, int32_t width) {
    Difference layer;
    layer.change = Difference::Change::kPositions;
    layer.path = path;
    size_t count = type.size(a);
    for (size_t i = 0; i < count; ++i) {
      int64_t x = type.get_at(a, i), y = type.get_at(b, i);
      if (x == y) continue;
      // changed counts all differing tiles, while positions stops at positions_listed: with a
      // limit of 10 and 25 changes, 10 are listed and changed is 25.
      ++layer.changed;
      if (layer.positions.size() >= options_.positions_listed) continue;
      // The index, then column and row counted from 0: with width 20, index 45 is column 5 of row
      // 2.
      layer.positions.push_back({i, static_cast<int32_t>(i % static_cast<size_t>(width)),
                                 static_cast<int32_t>(i / static_cast<size_t>(width)), ElementText(*type.element, x),
                                 ElementText(*type.element, y)});
    }
    if (layer.changed > 0) out_.push_back(std::move(layer));
  }

  // Elements matched by id: those of `a` in its order, then those only `b` has.
  void ListById(const ValueType& type, const void* a, const void* b, const std::string& path) {
    std::map<int32_t, const void*> in_b;
    size_t count_b = type.size(b);
    // emplace keeps the first element when b has an id twice. The map holds what type.at returned,
    // so the list must not change during the walk.
    for (size_t i = 0; i < count_b; ++i) in_b.emplace(type.id(type.at(b, i)), type.at(b, i));
    std::map<int32_t, bool> seen;
    size_t count_a = type.size(a);
    for (size_t i = 0; i < count_a; ++i) {
      const void* x = type.at(a, i);
      int32_t id = type.id(x);
      // A repeated id is compared once, by its first element in a.
      if (!seen.emplace(id, true).second) continue;
      auto found = in_b.find(id);
      if (found == in_b.end())
        Add(Difference::Change::kRemoved, Indexed(path, id));
      else
        Record(*type.element, x, found->second, Indexed(path, id));
    }
    for (size_t i = 0; i < count_b; ++i) {
      int32_t id = type.id(type.at(b, i));
      // seen already holds the ids of a, so an id that can still be inserted is one b alone has.
      // Inserting it also keeps a repeated one from being reported twice.
      if (seen.emplace(id, true).second) Add(Difference::Change::kAdded, Indexed(path, id));
    }
  }

  // Shifted elements are not lined up: with one inserted at the front of b, the others are
  // compared with their neighbours and the last position is reported as added.
  void ListByPosition(const ValueType& type, const void* a, const void* b, const std::string& path) {
    size_t count_a = type.size(a), count_b = type.size(b);
    for (size_t i = 0; i < std::max(count_a, count_b); ++i) {
      std::string element = Indexed(path, static_cast<int64_t>(i + 1));
      if (i >= count_b)
        Add(Difference::Change::kRemoved, element);
      else if (i >= count_a)
        Add(Difference::Change::kAdded, element);
      else
        Record(*type.element, type.at(a, i), type.at(b, i), element);
    }
  }
};

}  // namespace

// Types are compared by address, so both values must carry the same ValueType object. Otherwise
// the result is one entry with an empty path and the two type names, empty for a missing type.
std::vector<Difference> Compare(ValueRef a, ValueRef b, const CompareOptions& options) {
  std::vector<Difference> differences;
  if (!a.type || a.type != b.type) {
    // Records of two types have no field in common to compare.
    Difference whole;
    whole.path = "";
    whole.before = a.type ? a.type->name : "";
    whole.after = b.type ? b.type->name : "";
    differences.push_back(whole);
    return differences;
  }
  // The empty root path makes Join give the first names without a leading dot.
  Comparer(options, differences).Value(*a.type, a.address, b.address, "");
  return differences;
}

}  // namespace tamarak

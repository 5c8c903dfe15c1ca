// Pins the documents and binary files of records with every field set, so
// that a change to the record framework that alters a single byte of
// either form shows here, for every field of every table at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "record_filler.h"
#include "tamarak/files.h"
#include "tamarak/record_model.h"
#include "tamarak/rpg_database.h"
#include "tamarak/rpg_map.h"
#include "tamarak/rpg_map_tree.h"
#include "tamarak/rpg_save.h"

namespace {

// FNV-1a, 64 bits: a change anywhere in the text changes it.
std::string Digest(const std::string& bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

struct Pinned {
  size_t document_size;
  const char* document_digest;
  size_t binary_size;
  const char* binary_digest;
};

template <class Root>
void ExpectPinned(const Pinned& pinned) {
  const tamarak::ValueType& type = tamarak::RootType<Root>();
  Root root;
  test::Filler filler;
  filler.Record(type, &root, type.name);
  std::string document;
  tamarak::Result written = tamarak::WriteDocument(root, document);
  ASSERT_TRUE(written) << written.message;
  std::string binary;
  written = tamarak::WriteBinary(root, binary);
  ASSERT_TRUE(written) << written.message;
  EXPECT_EQ(document.size(), pinned.document_size) << type.name;
  EXPECT_EQ(Digest(document), pinned.document_digest) << type.name;
  EXPECT_EQ(binary.size(), pinned.binary_size) << type.name;
  EXPECT_EQ(Digest(binary), pinned.binary_digest) << type.name;
}

// The figures were made by the record framework as it was before its codec
// core became one over addresses and descriptors (commit 854e399): this
// test, run there with empty expectations, printed the sizes and digests of
// WriteDocument and WriteBinary of each filled root.
TEST(DocumentDigests, RecordsWithEveryFieldSetKeepTheirBytes) {
  ExpectPinned<tamarak::Save>({19597, "c03bf62098b3b8ca", 2119, "571bef79328ed687"});
  ExpectPinned<tamarak::Database>({27175, "fe8a6bb08e8248dd", 3634, "211c156e1db9ca0e"});
  ExpectPinned<tamarak::Map>({3090, "c2d0c269a4ee2652", 265, "833548aac5514a6e"});
  ExpectPinned<tamarak::TreeMap>({1498, "6038973eef888dcf", 157, "0b4a5c71ea7bdca4"});
}

}  // namespace

// Whole files of the game engine, in both forms: the binary file and its
// XML document, from and to a path or memory.
//
// Every operation is a template over the root record of one file kind and
// exists for these four:
//   Save      SaveNN.lsd    document root "LSD"
//   Database  RPG_RT.ldb    document root "LDB"
//   Map       MapNNNN.lmu   document root "LMU"
//   TreeMap   RPG_RT.lmt    document root "LMT"
// Each returns a Result (result.h); on failure the output record or text is
// left in an unspecified but valid state. Files are replaced atomically: on
// any failure the old file stays as it was. A link in the output's place is
// followed; Options::guard_writes (result.h) confines that to the output's
// own folder and refuses outputs that are no regular file, as the
// programs do.
#pragma once

#include <string>
#include <string_view>

#include "tamarak/result.h"

namespace tamarak {

// Every file kind, once: its FileKind and the root record of its files.
// What tells them apart and what they are called is in the library's
// table of kinds; detection, the operations' instantiation and
// WithRootOf() follow from this list.
#define TAMARAK_FILE_KINDS(X) \
  X(kSave, Save)              \
  X(kDatabase, Database)      \
  X(kMap, Map)                \
  X(kMapTree, TreeMap)

#define TAMARAK_FILE_KIND_ENUMERATOR(kind, Root) kind,
enum class FileKind { TAMARAK_FILE_KINDS(TAMARAK_FILE_KIND_ENUMERATOR) };
#undef TAMARAK_FILE_KIND_ENUMERATOR

#define TAMARAK_FILE_KIND_DECLARATION(kind, Root) struct Root;
TAMARAK_FILE_KINDS(TAMARAK_FILE_KIND_DECLARATION)
#undef TAMARAK_FILE_KIND_DECLARATION

// The kind of the files whose root record is `Root`: FileKindOf<Save>::value.
template <class Root>
struct FileKindOf;
#define TAMARAK_FILE_KIND_OF(kind_name, Root)                 \
  template <>                                                 \
  struct FileKindOf<Root> {                                   \
    static constexpr FileKind value = FileKind::kind_name;    \
  };
TAMARAK_FILE_KINDS(TAMARAK_FILE_KIND_OF)
#undef TAMARAK_FILE_KIND_OF

// Stands for the root record type in WithRootOf().
template <class Root>
struct RootTag {
  using type = Root;
};

// Calls `visit(RootTag<Root>{})` with the root record of `kind`, so that a
// program dispatches on the kind it detected without a switch of its own:
//   WithRootOf(kind, [&](auto tag) { typename decltype(tag)::type root; ... });
// Every call must return the same type.
template <class Visit>
decltype(auto) WithRootOf(FileKind kind, Visit&& visit) {
#define TAMARAK_FILE_KIND_CASE(kind_name, Root) \
  if (kind == FileKind::kind_name) return visit(RootTag<Root>{});
  TAMARAK_FILE_KINDS(TAMARAK_FILE_KIND_CASE)
#undef TAMARAK_FILE_KIND_CASE
  return visit(RootTag<Save>{});  // no other value of FileKind exists
}

// "save", "database", "map", "map tree".
const char* FileKindName(FileKind kind);
// ".lsd", ".ldb", ".lmu", ".lmt".
const char* FileKindExtension(FileKind kind);

// The kind of a binary file from its first bytes (its header), or of a
// document from its root element. False when the bytes are neither.
bool DetectKind(const std::string& head, FileKind& kind, bool& is_document);

// Binary form in memory; reading does not copy the caller's bytes. A
// write fills the caller's string (its room is reused); a write that
// fails leaves it empty, in either form.
template <class Root>
Result ReadBinary(std::string_view bytes, Root& out, const Options& options = {});
template <class Root>
Result WriteBinary(const Root& root, std::string& bytes, const Options& options = {});

// Document form in memory.
template <class Root>
Result ReadDocument(std::string_view text, Root& out, const Options& options = {});
template <class Root>
Result WriteDocument(const Root& root, std::string& text, const Options& options = {});

// The same on files.
template <class Root>
Result LoadBinary(const std::string& path, Root& out, const Options& options = {});
template <class Root>
Result SaveBinary(const std::string& path, const Root& root, const Options& options = {});
template <class Root>
Result LoadDocument(const std::string& path, Root& out, const Options& options = {});
template <class Root>
Result SaveDocument(const std::string& path, const Root& root, const Options& options = {});

// The eight operations of one kind: declared here for the four kinds
// (`extern template`), instantiated in the library (`template`).
#define TAMARAK_FILE_OPERATIONS(instantiation, Root)                                             \
  instantiation Result ReadBinary<Root>(std::string_view, Root&, const Options&);                \
  instantiation Result WriteBinary<Root>(const Root&, std::string&, const Options&);             \
  instantiation Result ReadDocument<Root>(std::string_view, Root&, const Options&);              \
  instantiation Result WriteDocument<Root>(const Root&, std::string&, const Options&);           \
  instantiation Result LoadBinary<Root>(const std::string&, Root&, const Options&);              \
  instantiation Result SaveBinary<Root>(const std::string&, const Root&, const Options&);        \
  instantiation Result LoadDocument<Root>(const std::string&, Root&, const Options&);            \
  instantiation Result SaveDocument<Root>(const std::string&, const Root&, const Options&);

#define TAMARAK_FILE_KIND_EXTERN(kind, Root) TAMARAK_FILE_OPERATIONS(extern template, Root)
TAMARAK_FILE_KINDS(TAMARAK_FILE_KIND_EXTERN)
#undef TAMARAK_FILE_KIND_EXTERN

// The current time as a save stores it (SaveTitle::timestamp): days since
// 1899-12-30, the fraction being the time of day (UTC). A program that owns
// its record stamps it with this instead of Options::stamp, which writes a
// stamped copy.
double SaveTimestamp();

// The code page of the game in `folder`: the key "Encoding" in the section
// "Tamarak" of its RPG_RT.ini, or the default code page when there is
// none. Values that are no code page number are reported to `diagnostics`
// (standard error when null) as warnings that say which code page is used
// instead.
CodePage GameEncoding(const std::string& folder, DiagnosticSink* diagnostics = nullptr);

// The path of the game's settings file RPG_RT.ini in `folder` ("" for the
// current one).
std::string GameSettingsPath(const std::string& folder);

// Whether `folder` holds an RPG_RT.ini at all (readable or not). Where it
// holds none, the game's code page is nobody's statement: a document's
// own record of its code page is the better guess.
bool HasGameSettings(const std::string& folder);

}  // namespace tamarak

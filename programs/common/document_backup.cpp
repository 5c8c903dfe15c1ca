#include "document_backup.h"

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "backup_copy.h"

namespace fs = std::filesystem;

namespace {

bool IsNewer(const std::string& document, const std::string& binary) {
  std::error_code error;
  if (!fs::is_regular_file(fs::u8path(document), error)) return false;
  const auto edited = fs::last_write_time(fs::u8path(document), error);
  if (error) return false;
  const auto saved = fs::last_write_time(fs::u8path(binary), error);
  return !error && edited > saved;
}

// Far beyond the largest real document (7.6 MB); a larger one is kept
// without comparing it, rather than held twice in memory.
constexpr uintmax_t kMaxCompared = uintmax_t(64) << 20;

// A document that cannot be read or written for the comparison counts as
// edited: a needless copy costs less than a lost edit.
bool SaysTheSame(const std::string& document, const std::function<bool(std::string&)>& write) {
  std::error_code error;
  const uintmax_t old_size = fs::file_size(fs::u8path(document), error);
  if (error || old_size > kMaxCompared) return false;
  std::string new_text;
  if (!write(new_text) || new_text.size() != old_size) return false;
  std::ifstream in(fs::u8path(document), std::ios::binary);
  if (!in) return false;
  std::string old_text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return old_text == new_text;  // a read cut short comes out shorter
}

// A document the programs' writes may not replace (a link out of its
// folder) is left to the write, which says why; a copy would only bring
// the contents of a file elsewhere into the folder.
bool MayBeReplaced(const std::string& document) {
  tamarak::ReplacementRules rules;
  rules.guarded = true;
  return tamarak::ReplacementFile(document, rules).Ok();
}

}  // namespace

bool NamesDocument(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".xml";
}

DocumentBackup KeepEditedDocument(const std::string& binary, const std::string& document,
                                  const std::function<bool(std::string&)>& write) {
  DocumentBackup kept;
  if (!IsNewer(document, binary) || !MayBeReplaced(document) || SaysTheSame(document, write)) return kept;
  const std::string left = document + " was left as it was, since it is newer than " + binary +
                           " and holds other contents.\n";
  BackupCopy copy(document);
  if (!copy.Ok()) {
    kept.ok = false;
    kept.reason = copy.Reason() + left;
    return kept;
  }
  if (!copy.Keep()) {
    kept.ok = false;
    kept.reason = "Couldn't keep the old " + document + " as " + copy.Name() + ": it could not be put in place.\n" + left;
    return kept;
  }
  kept.warning = document + " was newer than " + binary + " and held other contents (an edit?); it was kept as " +
                 copy.Name() + " before being replaced.";
  return kept;
}

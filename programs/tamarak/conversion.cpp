#include "conversion.h"

#include <cstdlib>
#include <filesystem>

#include "document_backup.h"
#include "file_head.h"
#include "left_as_it_was.h"
#include "naming.h"
#include "tamarak/files.h"
#include "tamarak/pack_policy.h"
#include "tamarak/rpg_database.h"
#include "tamarak/rpg_map_tree.h"
#include "tamarak/rpg_save.h"

namespace {

using tamarak::FileKind;
using tamarak::Result;
using tamarak::Status;

Result Failure(Status status, const std::string& message) {
  Result result;
  result.status = status;
  result.message = message;
  return result;
}

// The kind from the contents, checked against the verb of the command line.
Result Identify(const Invocation& invocation, Job& job) {
  const FileHead head = ReadFileHead(job.input);
  if (!head.read) return head.read;
  if (!head.known) return Failure(Status::kWrongKind, OfNoKind(job.input));
  job.kind = head.kind;
  job.is_document = head.is_document;
  const char* kind = tamarak::FileKindName(job.kind);
  if (invocation.verb == Verb::kUnpack && job.is_document)
    return Failure(Status::kWrongKind, job.input + " is already the document of a " + kind +
                                           "; tamarak pack turns it back into its binary file.\n");
  if (invocation.verb == Verb::kPack && !job.is_document)
    return Failure(Status::kWrongKind, job.input + " is a binary " + kind +
                                           " file, not a document; tamarak unpack makes its document.\n");
  return Result{};
}

// Writing the output over the input would destroy the only copy.
bool IsTheInput(const std::string& input, const std::string& output) {
  std::error_code ignored;
  return std::filesystem::equivalent(std::filesystem::u8path(input), std::filesystem::u8path(output), ignored);
}

// The code page of the game: --encoding, or RPG_RT.ini beside the binary
// file (the input when unpacking, the output when packing). Packing where
// there is no RPG_RT.ini, the document's own record may stand in for it
// (ChooseCodePage).
tamarak::CodePage Encoding(const Invocation& invocation, const Job& job, tamarak::DiagnosticSink& sink) {
  if (invocation.encoding_given) return invocation.encoding;
  return tamarak::GameEncoding(FolderOf(job.is_document ? job.output : job.input), &sink);
}

// The library's choice of the code page to pack in, set in `options`; a
// refusal for another code page than the game's gets this command's
// advice, its option.
Result ChooseCodePage(const Job& job, const std::string& recorded, bool encoding_given, tamarak::Options& options) {
  const std::string folder = FolderOf(job.output);
  tamarak::PackCodePage facts{job.input, job.output, options.encoding, tamarak::HasGameSettings(folder),
                              encoding_given};
  tamarak::PackDecision decision = tamarak::ChoosePackCodePage(facts, recorded);
  if (decision.result) options.encoding = decision.code_page;
  if (!decision.another_code_page) return decision.result;
  const std::string made = std::to_string(decision.made_with.Number());
  return Failure(Status::kUnsupportedCodePage,
                 job.input + " was made with code page " + made + ", but the game's is " +
                     std::to_string(options.encoding.Number()) + " (from " + tamarak::GameSettingsPath(folder) +
                     "); " + LeftAsItWas(job.output) + "Give --encoding " + made +
                     " if that is the game's code page.\n");
}

void Warn(tamarak::DiagnosticSink* sink, const std::string& text) {
  tamarak::Diagnostic warning;
  warning.text = text;
  sink->Report(warning);
}

template <class Root>
Result Unpack(const Job& job, const tamarak::Options& options) {
  Root root;
  Result loaded = tamarak::LoadBinary(job.input, root, options);
  if (!loaded) return loaded;
  DocumentBackup kept = KeepEditedDocument(job.input, job.output, root, options.encoding);
  if (!kept.ok) return Failure(Status::kCannotWrite, kept.reason);
  if (!kept.warning.empty()) Warn(options.diagnostics, kept.warning);
  return tamarak::SaveDocument(job.output, root, options);
}

// A document with problems would be packed with defaults in place of what
// the user wrote, so it is not packed at all; nor one whose text was made
// for another code page than the game's.
template <class Root>
Result Pack(const Job& job, const tamarak::Options& options, bool encoding_given) {
  Root root;
  Result loaded = tamarak::LoadDocument(job.input, root, options);
  if (!loaded) return tamarak::RefuseDocument(loaded, job.output);
  tamarak::Options packing = options;
  Result chosen = ChooseCodePage(job, loaded.encoding, encoding_given, packing);
  if (!chosen) return chosen;
  return tamarak::SaveBinary(job.output, root, packing);
}

template <class Root>
Result Run(const Job& job, const tamarak::Options& options, bool encoding_given) {
  return job.is_document ? Pack<Root>(job, options, encoding_given) : Unpack<Root>(job, options);
}

Result RunForKind(const Job& job, const tamarak::Options& options, bool encoding_given) {
  return tamarak::WithRootOf(job.kind, [&](auto root) {
    return Run<typename decltype(root)::type>(job, options, encoding_given);
  });
}

// Every failure line names the file, whatever the library said.
Result NamingTheFile(Result result, const std::string& input) {
  if (!result && result.message.find(input) == std::string::npos) result.message = input + ": " + result.message;
  if (!result && (result.message.empty() || result.message.back() != '\n')) result.message += '\n';
  return result;
}

}  // namespace

Result PlanConversion(const Invocation& invocation, const std::string& input, Job& job) {
  job = Job();
  job.input = input;
  Result identified = Identify(invocation, job);
  if (!identified) return NamingTheFile(identified, input);
  job.output = invocation.output.empty() ? OutputName(input, job.kind, !job.is_document, invocation.directory)
                                         : invocation.output;
  if (IsTheInput(job.input, job.output))
    return Failure(Status::kCannotWrite, input + " would be replaced by its own conversion; choose another output.\n");
  return Result{};
}

Result ConvertPlanned(const Invocation& invocation, const Job& job, tamarak::DiagnosticSink& sink) {
  tamarak::Options options;
  options.diagnostics = &sink;
  options.stamp = invocation.stamp;
  options.guard_writes = true;
  options.encoding = Encoding(invocation, job, sink);
  return NamingTheFile(RunForKind(job, options, invocation.encoding_given), job.input);
}

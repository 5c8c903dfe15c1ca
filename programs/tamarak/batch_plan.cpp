#include "batch_plan.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <system_error>

#include "tamarak/file_access.h"

namespace fs = std::filesystem;

namespace {

using tamarak::Result;
using tamarak::Status;

Result Refusal(const std::string& message) {
  Result result;
  result.status = Status::kCannotWrite;
  result.message = message;
  return result;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Extensions ignore case: games ship MAP0001.LMU as well as Map0001.lmu.
bool HasExtension(const std::string& name, const std::vector<const char*>& extensions) {
  const std::string lower = Lower(name);
  for (const char* extension : extensions) {
    const std::string end(extension);
    if (lower.size() > end.size() && lower.compare(lower.size() - end.size(), end.size(), end) == 0) return true;
  }
  return false;
}

bool IsInputOfVerb(const std::string& name, Verb verb) {
  if (verb == Verb::kPack) return HasExtension(name, {".xml"});
  return HasExtension(name, {".lsd", ".ldb", ".lmu", ".lmt"});
}

std::string Joined(const std::string& folder, const std::string& name) {
  const char last = folder.back();
  const bool separated = last == '/' || (last == '\\' && fs::path::preferred_separator == '\\');
  return separated ? folder + name : folder + "/" + name;
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(fs::u8path(path), error);
}

// One spelling for every name of a file: the absolute path with links
// and "." resolved as far as the file exists; without case on Windows,
// whose file systems ignore it.
std::string Identity(const std::string& path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(fs::u8path(path), error);
  if (error) resolved = fs::absolute(fs::u8path(path), error).lexically_normal();
  std::string key = resolved.generic_u8string();
#ifdef _WIN32
  key = Lower(key);
#endif
  return key;
}

// The inputs as given, with each folder in place of its files. A folder
// that holds none of them, or cannot be listed, is one input that fails.
std::vector<PlannedFile> Expanded(const Invocation& invocation) {
  std::vector<PlannedFile> planned;
  for (const std::string& given : invocation.files) {
    std::vector<std::string> inputs;
    std::string reason;
    if (!IsFolder(given)) {
      inputs.push_back(given);
    } else if (!FolderInputs(given, invocation.verb, inputs, reason) || inputs.empty()) {
      PlannedFile failed;
      failed.job.input = given;
      const char* kind = invocation.verb == Verb::kPack ? "documents (.xml)" : "game files (.lsd, .ldb, .lmu, .lmt)";
      failed.refusal = Refusal(given + (reason.empty() ? " is a folder without " + std::string(kind) + "."
                                                       : " is a folder that could not be listed: " + reason + ".") +
                               "\n");
      planned.push_back(failed);
    }
    for (const std::string& input : inputs) {
      PlannedFile file;
      file.job.input = input;
      planned.push_back(file);
    }
  }
  return planned;
}

// A file named twice (itself and through its folder, say) is converted
// once: both names mean the same conversion, so nothing is lost.
void DropRepeats(std::vector<PlannedFile>& planned) {
  std::map<std::string, bool> seen;
  std::vector<PlannedFile> kept;
  for (PlannedFile& file : planned) {
    if (file.refusal.ok() && !seen.emplace(Identity(file.job.input), true).second) continue;
    kept.push_back(std::move(file));
  }
  planned.swap(kept);
}

void Refuse(PlannedFile& file, const std::string& message) {
  if (file.refusal.ok()) file.refusal = Refusal(message);
}

// An output that is another input would replace that input before or while
// it is read (the edit of a document lost, say); two inputs with one
// output would keep only one. Every file involved is refused, by name.
void RefuseCollisions(std::vector<PlannedFile>& planned) {
  std::map<std::string, size_t> input_of;
  std::multimap<std::string, size_t> writers;
  // An input that failed is still the user's file, one that may be worth
  // mending (a document edited into one that is not well-formed).
  for (size_t i = 0; i < planned.size(); ++i) {
    input_of[Identity(planned[i].job.input)] = i;
    if (planned[i].refusal.ok()) writers.emplace(Identity(planned[i].job.output), i);
  }
  const std::string advice = "; give only the one to convert.\n";
  for (const auto& writer : writers) {
    auto input = input_of.find(writer.first);
    if (input == input_of.end() || input->second == writer.second) continue;
    PlannedFile& from = planned[writer.second];
    PlannedFile& over = planned[input->second];
    if (Identity(over.job.output) == Identity(from.job.input)) {
      Refuse(from, from.job.input + " was not converted: it and " + over.job.input + " would replace each other" +
                       advice);
      Refuse(over, over.job.input + " was not converted: it and " + from.job.input + " would replace each other" +
                       advice);
    }
    Refuse(from, from.job.input + " was not converted: its output " + from.job.output +
                     " is also an input of this run" + advice);
    Refuse(over, over.job.input + " was not converted: it is also the output of " + from.job.input + " in this run" +
                     advice);
  }
  for (auto first = writers.begin(); first != writers.end();) {
    auto last = writers.upper_bound(first->first);
    if (std::next(first) != last) {
      for (auto it = first; it != last; ++it) {
        PlannedFile& file = planned[it->second];
        const PlannedFile& other = planned[(it == first ? std::next(first) : first)->second];
        Refuse(file, file.job.input + " was not converted: " + other.job.input + " would also be written as " +
                         file.job.output + "; convert them one at a time, or into different folders with -d.\n");
      }
    }
    first = last;
  }
}

}  // namespace

bool FolderInputs(const std::string& folder, Verb verb, std::vector<std::string>& inputs, std::string& reason) {
  std::error_code error;
  std::vector<std::string> names;
  for (fs::directory_iterator it(fs::u8path(folder), error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    const std::string name = it->path().filename().u8string();
    if (it->is_regular_file(ignored) && IsInputOfVerb(name, verb)) names.push_back(name);
  }
  if (error) {
    reason = tamarak::DescribeError(error.default_error_condition().value());
    return false;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) inputs.push_back(Joined(folder, name));
  return true;
}

std::vector<PlannedFile> PlanBatch(const Invocation& invocation, std::string& error) {
  std::vector<PlannedFile> planned = Expanded(invocation);
  if (!invocation.output.empty() && planned.size() > 1) {
    error = "-o names one output file, but " + invocation.files.front() + " holds " +
            std::to_string(planned.size()) + " files; use -d DIR for several";
    return {};
  }
  DropRepeats(planned);
  for (PlannedFile& file : planned) {
    if (!file.refusal.ok()) continue;
    const std::string input = file.job.input;
    file.refusal = PlanConversion(invocation, input, file.job);
  }
  RefuseCollisions(planned);
  return planned;
}

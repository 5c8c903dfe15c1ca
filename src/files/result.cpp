// Status names.
#include "tamarak/result.h"

namespace tamarak {

const char* StatusName(Status status) {
  switch (status) {
    case Status::kOk: return "ok";
    case Status::kMissing: return "missing";
    case Status::kUnreadable: return "unreadable";
    case Status::kNotRegularFile: return "not a regular file";
    case Status::kTooLarge: return "too large";
    case Status::kWrongKind: return "not this kind of file";
    case Status::kDamaged: return "damaged";
    case Status::kNotWellFormed: return "not well-formed";
    case Status::kNoRecord: return "no record";
    case Status::kProblems: return "problems";
    case Status::kUnsupportedCodePage: return "unsupported code page";
    case Status::kCannotWrite: return "cannot write";
  }
  return "unknown";
}

}  // namespace tamarak

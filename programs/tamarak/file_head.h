// What a file given to the command is, from its first bytes: the kind is
// in the contents, whatever the file's name says.
#pragma once

#include <string>

#include "tamarak/files.h"
#include "tamarak/result.h"

struct FileHead {
  // Failure when the file could not be opened or read; the message names
  // the file and the cause.
  tamarak::Result read;
  // Whether the head is that of a binary file of one of the kinds or of
  // its document. What a file of none means (and its status) is the
  // caller's to say.
  bool known = false;
  tamarak::FileKind kind = tamarak::FileKind::kSave;
  bool is_document = false;
};

FileHead ReadFileHead(const std::string& path);

// The line that says `path` is of no kind the command converts.
std::string OfNoKind(const std::string& path);

// Where the output of each input goes.
#pragma once

#include <string>

#include "tamarak/files.h"

// The output of converting `input`, a binary file when `to_document`
// (FILE -> FILE.xml) and a document otherwise (FILE.xml -> FILE, or the
// kind's extension in place of .xml when FILE does not end in it). With a
// `directory`, the output goes there under the same name.
std::string OutputName(const std::string& input, tamarak::FileKind kind, bool to_document,
                       const std::string& directory);

// The folder that holds `path` ("." for a bare name), where RPG_RT.ini is.
std::string FolderOf(const std::string& path);

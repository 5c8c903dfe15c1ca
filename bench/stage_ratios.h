// Each stage of conversion timed next to its reference (references.h) on
// the same bytes, per kind of file: the corpus's saves, databases, maps
// and map trees, and two files of this project's making (a 2 MB save and
// a map of large tile layers).
#pragma once

namespace bench {

// Registers "<group>/<stage>" for the stages Load, Save, Write and Read
// and their references BerDecode, BerEncode, PiecesWrite, Copy and Expat.
// The corpus is read from `corpus`; its groups are left out, said on
// standard error, when the folder is absent.
void RegisterStageRatios(const char* corpus);

}  // namespace bench

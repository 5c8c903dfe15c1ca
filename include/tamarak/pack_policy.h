// Whether a document may be packed into its binary file, and in which code
// page: the rule every program that packs follows, so that a document is
// refused for the same reasons whichever program is given it.
#pragma once

#include <string>

#include "tamarak/code_page.h"
#include "tamarak/result.h"

namespace tamarak {

// A document read with LoadDocument or ReadDocument that must not be
// packed: one with problems (packing it would put defaults in place of
// what the user wrote), one that is not well-formed, one without its
// record, or the document of another kind (only its root was read).
bool IsRefusedDocument(const Result& loaded);

// `loaded` as the refusal of packing it over `binary`: for a refused
// document, its last sentence ("Save01.xml has 1 problem.") becomes the
// one of what to fix and the message says that `binary` was left as it
// was. Any other result comes back as it is: its message says it all.
[[nodiscard]] Result RefuseDocument(Result loaded, const std::string& binary);

// What is known of the code page of the binary file to be packed.
struct PackCodePage {
  std::string document;      // the document's name, for messages
  std::string binary;        // the binary file it is packed into
  CodePage game;             // the game's code page (GameEncoding)
  bool game_settings = false;  // whether the game's folder has an RPG_RT.ini (HasGameSettings)
  bool chosen = false;       // whether the user named the code page, which then wins
};

// The code page to pack in, from the one the document records (its
// Result::encoding, "" for none). Where the user chose one, or the
// document records none, it is the game's; where the folder has no
// RPG_RT.ini, nothing says the game's code page but the document, so its
// own is used. A document made for another code page than the game's is
// refused (its text would be written in a code page the game does not
// read), as is a record that names no code page; the refusal says that
// `binary` was left as it was.
struct PackDecision {
  Result result;           // ok: pack; otherwise why not (kUnsupportedCodePage)
  CodePage code_page;      // ok: the code page to pack in
  // Refused because the document was made for `made_with`, which is not
  // the game's code page; a program may replace the advice of the message
  // with its own (the setting that names the game's code page).
  bool another_code_page = false;
  CodePage made_with;
};
PackDecision ChoosePackCodePage(const PackCodePage& facts, const std::string& recorded);

}  // namespace tamarak

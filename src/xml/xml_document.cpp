// The XML form of xml_document.h. A root record of a table (save, database,
// map) is its type's element through the record walker; the map tree, which
// has no table, is <TreeMap> with one element per member of its member
// table: <maps> (the MapInfo elements), <tree_order> (ids separated by
// spaces), <active_node> and <start> (a PartyVehicleLocations element).
#include "xml/xml_document.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "model/record_model_types.h"
#include "streams/lcf_error.h"
#include "xml/xml_member_handlers.h"
#include "xml/xml_records.h"

namespace tamarak {

namespace {

// The end of a document type declaration that starts at `pos`: its '>',
// stepping over an internal subset in brackets and over what may hold a
// '>' or ']' of its own there (quoted values, comments, processing
// instructions). npos when the head ends first.
size_t DoctypeEnd(const std::string& head, size_t pos) {
  int depth = 0;
  for (pos += 2; pos < head.size(); ++pos) {
    char c = head[pos];
    if (c == '"' || c == '\'') {
      pos = head.find(c, pos + 1);
    } else if (head.compare(pos, 4, "<!--") == 0) {
      pos = head.find("-->", pos + 4);
      if (pos != std::string::npos) pos += 2;
    } else if (head.compare(pos, 2, "<?") == 0) {
      pos = head.find("?>", pos + 2);
      if (pos != std::string::npos) pos += 1;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      --depth;
    } else if (c == '>' && depth <= 0) {
      return pos;
    }
    if (pos == std::string::npos) break;
  }
  return std::string::npos;
}

// Steps over what may come before the root element: a byte order mark,
// white space, the XML declaration, processing instructions, comments and
// a document type declaration. Returns the position of the root's '<', or
// npos.
size_t RootElementStart(const std::string& head) {
  size_t pos = head.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (pos < head.size()) {
    char c = head[pos];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++pos;
    } else if (head.compare(pos, 4, "<!--") == 0) {
      pos = head.find("-->", pos + 4);
      if (pos != std::string::npos) pos += 3;
    } else if (head.compare(pos, 2, "<!") == 0) {
      pos = DoctypeEnd(head, pos);
      if (pos != std::string::npos) pos += 1;
    } else if (head.compare(pos, 2, "<?") == 0) {
      pos = head.find("?>", pos + 2);
      if (pos != std::string::npos) pos += 2;
    } else {
      return c == '<' ? pos : std::string::npos;
    }
  }
  return std::string::npos;
}

// A document in UTF-16 (with its byte order mark, or without one, starting
// with '<' as the parser recognises it), given as its ASCII characters, one
// byte each; every other character becomes 0x80, which no name or markup
// that the search looks for contains. A head in any other form is returned
// as it is.
std::string AsciiOfUtf16(const std::string& head) {
  auto at = [&head](size_t i) { return static_cast<unsigned char>(head[i]); };
  if (head.size() < 2) return head;
  bool little;
  size_t start = 0;
  if (at(0) == 0xFF && at(1) == 0xFE) {
    little = true;
    start = 2;
  } else if (at(0) == 0xFE && at(1) == 0xFF) {
    little = false;
    start = 2;
  } else if (at(0) == '<' && at(1) == 0) {
    little = true;
  } else if (at(0) == 0 && at(1) == '<') {
    little = false;
  } else {
    return head;
  }
  std::string ascii;
  ascii.reserve(head.size() / 2);
  for (size_t i = start; i + 1 < head.size(); i += 2) {
    unsigned unit = little ? at(i) | at(i + 1) << 8 : at(i) << 8 | at(i + 1);
    ascii += unit < 0x80 ? static_cast<char>(unit) : '\x80';
  }
  return ascii;
}

// The name at `start`, up to what ends a name in a start tag; a head that
// ends within the name gives what it holds.
std::string NameAt(const std::string& head, size_t start) {
  size_t end = start;
  while (end < head.size() && std::string_view(">/ \t\r\n").find(head[end]) == std::string_view::npos) ++end;
  return head.substr(start, end - start);
}

void WriteRootXml(const ValueType& type, const void* record, XmlOutput& out) {
  if (const RecordDescriptor* table = TableDescriptorOf(type)) return WriteRecordXml(*table, record, out);
  WriteMembersXml(type, record, out);
}

void BeginRootXml(const ValueType& type, void* record, XmlInput& in, bool* found) {
  if (const RecordDescriptor* table = TableDescriptorOf(type)) {
    in.Install<RecordElementXmlHandler>(*table, record, found);
  } else {
    BeginMembersXml(type, record, in, found);
  }
}

// Serves the document element: checks its name, notes the code page it
// records, and reads the root record from its content. The document of
// another kind is not read at all, for one message in place of a problem
// for each of its elements.
class DocumentElementXmlHandler : public XmlHandler {
 public:
  DocumentElementXmlHandler(const DocumentRoot& root, void* record, bool (*is_other_root)(const char*),
                            DocumentFindings& findings)
      : root_(root), record_(record), is_other_root_(is_other_root), findings_(findings) {}

  void StartElement(XmlInput& reader, const char* name, const char** attributes) override {
    const bool expected = std::strcmp(name, root_.element) == 0;
    if (!expected && is_other_root_(name)) {
      // Its content is left unread: a handler for none of it.
      findings_.other_root = name;
      reader.InstallHandler(nullptr);
      return;
    }
    if (!expected) reader.Error("Expecting %s but got %s", root_.element, name);
    for (const char** attribute = attributes; attribute && attribute[0] && attribute[1]; attribute += 2)
      if (std::strcmp(attribute[0], "encoding") == 0) findings_.encoding = attribute[1];
    BeginRootXml(*root_.type, record_, reader, &findings_.found);
  }

 private:
  const DocumentRoot root_;
  void* record_;
  bool (*is_other_root_)(const char*);
  DocumentFindings& findings_;
};

void WriteDocumentXml(const DocumentRoot& root, const void* record, const std::string& encoding, XmlOutput& out) {
  out.BeginElement(root.element, "encoding", encoding);
  WriteRootXml(*root.type, record, out);
  out.EndElement(root.element);
}

DocumentWritten Failed(const std::string& why) {
  DocumentWritten written;
  written.outcome = DocumentWritten::Outcome::kFailed;
  written.why = why;
  return written;
}

class XmlForm final : public DocumentForm {
 public:
  const char* Name() const override { return "XML"; }

  std::string RootElementOf(const std::string& head) const override {
    const std::string ascii = AsciiOfUtf16(head);
    const size_t start = RootElementStart(ascii);
    return start == std::string::npos ? std::string() : NameAt(ascii, start + 1);
  }

  DocumentFindings Read(DocumentSource source, const DocumentRoot& root, void* record,
                        bool (*is_other_root)(const char*), const Options& options) const override {
    std::unique_ptr<XmlInput> in =
        source.file ? std::make_unique<XmlInput>(source.file, source.name, options.diagnostics)
                    : std::make_unique<XmlInput>(XmlInput::Viewing{}, source.text, options.diagnostics, source.name);
    in->LimitProblemsReported(options.max_problems_reported);
    DocumentFindings findings;
    in->Install<DocumentElementXmlHandler>(root, record, is_other_root, findings);
    findings.well_formed = in->Parse();
    findings.problems = in->Problems();
    findings.refused = in->Refused();
    findings.not_utf8 = in->NotUtf8();
    findings.error_line = in->ErrorLine();
    return findings;
  }

  DocumentWritten WriteFile(const DocumentRoot& root, const void* record, const std::string& encoding,
                            const std::string& path) const override {
    XmlOutput out(path);
    if (!out.IsOk()) return {DocumentWritten::Outcome::kNotOpened, ""};
    try {
      WriteDocumentXml(root, record, encoding, out);
    } catch (const LcfError& error) {
      return Failed(error.what());
    }
    if (!out.Close()) return Failed(out.Error());
    return {};
  }

  DocumentWritten WriteText(const DocumentRoot& root, const void* record, const std::string& encoding,
                            std::string& text) const override {
    // The caller's string lends its room; a document that fails leaves it
    // empty, since part of it is written over by then.
    XmlOutput out(XmlOutput::ToMemory{}, std::move(text));
    text.clear();
    try {
      WriteDocumentXml(root, record, encoding, out);
    } catch (const LcfError& error) {
      return Failed(error.what());
    }
    text = out.TakeText();
    return {};
  }
};

}  // namespace

const DocumentForm& XmlDocumentForm() {
  static const XmlForm form;
  return form;
}

}  // namespace tamarak

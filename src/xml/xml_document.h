// The XML form of whole documents: the document element, named after the
// file kind and recording the code page, holding the root record's element.
#pragma once

#include "files/document_form.h"

namespace tamarak {

const DocumentForm& XmlDocumentForm();

}  // namespace tamarak

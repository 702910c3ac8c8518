// The exchange document's file: UTF-16 in little-endian order, no byte-order
// mark and no declaration written, "<QELDB Version=...>" first, one line per
// element. The reader takes what the writer writes, with a leading byte-order
// mark, declarations, comments and CDATA sections besides, and refuses
// anything out of the document's order.
#pragma once

#include <string>
#include <string_view>

#include "catalog/engine/db_xml_document.h"

namespace cat {

// The file's bytes for the document.
std::string WriteCatalogXml(const CXMLDocument& doc);

// Reads the file's bytes into the document (emptied first); false with the
// first error's text when the bytes are not such a document.
bool ReadCatalogXml(std::string_view bytes, CXMLDocument& doc, std::string* error = nullptr);
// The same from a file; false too when it cannot be read or is larger than
// an exchange document may be.
bool ReadCatalogXmlFile(const std::string& file, CXMLDocument& doc, std::string* error = nullptr);

}  // namespace cat

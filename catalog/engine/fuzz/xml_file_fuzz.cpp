// Reads hostile exchange documents: the reader must refuse them or read
// them, never crash; what it reads must write out and read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "catalog/engine/db_xml_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    cat::CXMLDocument doc;
    if (!cat::ReadCatalogXml(std::string_view(reinterpret_cast<const char*>(data), size), doc)) return 0;
    const std::string again = cat::WriteCatalogXml(doc);
    cat::CXMLDocument back;
    if (!cat::ReadCatalogXml(again, back) || cat::WriteCatalogXml(back) != again) std::abort();
    return 0;
}

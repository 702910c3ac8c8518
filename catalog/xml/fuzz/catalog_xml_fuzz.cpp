// Hostile exchange documents: the reader refuses them or reads them, never
// crashes; what it reads writes out and reads back to the same bytes. One
// thing read in cannot be written back: a U+0000 unit taken from a CDATA
// section (the reader stops text there).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "catalog/xml/catalog_xml.h"

namespace {

bool HasNulUnit(const std::string& bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        if (bytes[i] == 0 && bytes[i + 1] == 0) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    catxml::xmlBFileContext ctx;
    ctx.Assign(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto root = catxml::g_catalogXmlAcceptor.ParseDocument(ctx);
    if (!root) {
        if (!ctx.HasError()) std::abort();
        return 0;
    }
    const std::string again = catxml::WriteCatalogDocument(*root);
    if (HasNulUnit(again)) return 0;
    catxml::xmlBFileContext ctx2;
    ctx2.Assign(again);
    const auto back = catxml::g_catalogXmlAcceptor.ParseDocument(ctx2);
    if (!back || catxml::WriteCatalogDocument(*back) != again) std::abort();
    return 0;
}

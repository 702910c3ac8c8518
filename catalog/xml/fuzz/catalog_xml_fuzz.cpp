// Hostile exchange documents: the reader refuses them or reads them, never
// crashes; what it reads writes out and reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "catalog/xml/catalog_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    catxml::xmlBFileContext ctx;
    ctx.Assign(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto root = catxml::g_catalogXmlAcceptor.ParseDocument(ctx);
    if (!root) return 0;
    const std::string again = catxml::WriteCatalogDocument(*root);
    catxml::xmlBFileContext ctx2;
    ctx2.Assign(again);
    const auto back = catxml::g_catalogXmlAcceptor.ParseDocument(ctx2);
    if (!back || catxml::WriteCatalogDocument(*back) != again) std::abort();
    return 0;
}

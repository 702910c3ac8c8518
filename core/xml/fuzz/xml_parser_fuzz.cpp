// Feeds arbitrary bytes to the XML reader, then writes, re-reads, clones and
// decodes what it built.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/xml/xml_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    qel::CXMLParser doc;
    if (!doc.Parse(text)) return 0;
    std::string written;
    doc.ToString(written);
    qel::CXMLParser again;
    again.Parse(written);
    if (qel::CXMLNode* root = doc.GetRoot()) {
        delete root->Clone();
        root->DecodeBinary();
        root->GetChildrenNamed(root->GetName());
        root->FindChildByAttribute("a", "b", "c");
    }
    return 0;
}

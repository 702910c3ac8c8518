// Writes the seed files of the adjustment-settings fuzzer: the stored
// settings element of every adjustment type, as the writer puts it out.
//
//   adjustment_fuzz_seeds <folder>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "common/pimage/layers/adjustment_settings.h"
#include "core/constants/adjustment_layer_types.h"
#include "core/xml/xml_parser.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const CAdjustmentLayerFactory factory;
    for (const auto& type : kAdjustmentLayerTypes) {
        auto settings = factory.Create(type.id);
        if (!settings) continue;
        std::unique_ptr<qel::CXMLNode> element(settings->WriteXml(nullptr));
        if (!element) continue;
        std::string text;
        qel::CXMLParser::WriteNode(text, element.get());
        std::ofstream(std::string(argv[1]) + "/" + std::string(type.name) + ".xml", std::ios::binary) << text;
    }
    return 0;
}

// Random action elements through the registry: a parsed element is made
// into its action, which is applied to a small picture (filter actions) or
// a small document (layer actions), and written back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layers/em_multi_layer_manager.h"
#include "common/vezidur/actions/filter_action.h"
#include "common/vezidur/actions/layer_action.h"
#include "core/xml/xml_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        CreateDIBFactory();
        return true;
    }();
    (void)ready;
    static const CEditActionFactory factory;
    qel::CXMLParser parser;
    if (!parser.Parse(std::string_view(reinterpret_cast<const char*>(data), size)) || !parser.GetRoot()) return 0;
    const qel::CXMLNode* root = parser.GetRoot();
    for (std::size_t i = 0; i < root->ChildCount(); ++i) {
        CEditActionPtr action;
        int step = 0;
        if (factory.CreateAction(root->ChildAt(i), action, step, nullptr) != 0) continue;
        qel::CXMLNode out("Script");
        action->WriteParams(&out, step, nullptr);
        if (auto* filter = dynamic_cast<CFilterAction*>(action.get())) {
            CDIBPtr image = GetDIBFactory()->GetDIB(9, 7, 24);
            if (image.IsEmpty()) continue;
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 27; ++x) image->GetScanLine(y)[x] = static_cast<std::uint8_t>(x * 9 + y * 31);
            auto selection = std::make_shared<CSelectionMaskCache>(GetDIBFactory()->GetGrayDIB(9, 7));
            filter->ApplyToImage(image, selection, nullptr, nullptr, nullptr);
        } else if (auto* layer = dynamic_cast<CLayerAction*>(action.get())) {
            auto document = std::make_shared<CEMMultiLayerManager>();
            for (int l = 0; l < 2; ++l) document->InsertLayer(GetDIBFactory()->GetDIB(9, 7, 32), l);
            document->DeselectAllLayers();
            document->SelectLayerAt(0, 0);
            layer->ApplyToDocument(document);
        }
    }
    return 0;
}

// Feeds arbitrary bytes to the layered-file reader and the page checks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layerfile/legacy_pages.h"
#include "common/pimage/layerfile/qelc_file.h"
#include "common/pimage/layers/em_multi_layer_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int once = (CreateDIBFactory(), 0);
    (void)once;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<layerfile::QELCRawPage> pages;
    if (layerfile::ReadQELCBytes(bytes, &pages)) {
        layerfile::QELCLoadedDocument doc;
        if (layerfile::LoadQELCPages(pages, &doc) == layerfile::kLoadOlderForm) {
            // The older form: every page text read as a layer or a mask.
            CEMMultiLayerManager layers;
            layerfile::CQELCFileFactory().LoadLegacyPages(pages, &layers, nullptr);
            std::vector<std::int32_t> types;
            layerfile::ListLegacyLayerTypes(pages, &types);
        }
        if (!pages.empty()) {
            layerfile::CQELCFileFactory factory;
            std::vector<std::int32_t> types;
            factory.ListPageTypes(pages[0].text, &types);
            factory.QuickVersionCheck(pages[0].text);
        }
    }
    // Read as for loading a document: the composite's pixels passed over.
    if (layerfile::ReadQELCBytes(bytes, &pages, false)) {
        layerfile::QELCLoadedDocument doc;
        layerfile::LoadQELCPages(pages, &doc);
    }
    // The page checks also see the raw bytes as a page text.
    layerfile::CQELCFileFactory factory;
    std::vector<std::int32_t> types;
    factory.ListPageTypes(bytes, &types);
    factory.QuickVersionCheck(bytes);
    std::int32_t typeId = 0, imageType = 0;
    layerfile::ProbeLegacyLayerType(bytes, &typeId, &imageType);
    return 0;
}

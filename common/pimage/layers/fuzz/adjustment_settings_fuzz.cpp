// Feeds arbitrary text to every adjustment-settings class, both as a command
// document and as a stored settings element; what was read is then written,
// and for some classes read again, compared, cloned and applied to a small
// image.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layers/adjustment_settings.h"
#include "core/constants/adjustment_layer_types.h"
#include "core/xml/cobrax_xml_parser.h"

namespace {

void Exercise(const CAdjustmentLayerFactory& factory, const CAdjustmentLayerSettings& settings, bool deep) {
    std::unique_ptr<qel::CXMLNode> written(settings.WriteXml(nullptr));
    if (!written || !deep) return;
    std::string text;
    qel::CXMLParser::WriteNode(text, written.get());
    qel::CXMLParser reparsed;
    if (!reparsed.Parse(text)) __builtin_trap();  // the writer must put out well-formed XML
    auto back = factory.Create(settings.GetTypeId());
    back->ReadXml(reparsed.GetRoot());
    back->Equals(settings);
    settings.Clone()->Equals(settings);
    CDIBPtr image = GetDIBFactory()->GetDIB(4, 3, 32);
    if (image) {
        for (int y = 0; y < image->GetHeight(); ++y)
            for (int x = 0; x < image->GetWidth() * 4; ++x)
                image->GetScanLine(y)[x] = static_cast<std::uint8_t>(x * 37 + y * 91);
        settings.Apply(image);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int once = (CreateDIBFactory(), 0);
    (void)once;
    static const CAdjustmentLayerFactory factory;
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The command-document readers on their own.
    COBRAXXMLParser document;
    if (document.Parse(text)) {
        std::int32_t ints[8];
        float floats[8];
        double doubles[8];
        std::uint8_t bytes[8];
        std::int32_t count = 8, value = 0;
        double d = 0;
        std::string s;
        document.GetIntParam("a", value);
        document.GetDwordParam("a", value);
        document.GetFloatParam("a", d);
        document.GetStringParam("a", s, 5);
        document.GetStringParamCopy("a");
        document.GetIntArrayParam("a", ints, 8, count);
        document.GetFloatingPointArrayParam("a", floats, 8, count);
        document.GetFloatArrayParam("a", doubles, 8, count);
        count = 8;
        document.GetByteArrayParam("a", bytes, count);
        document.GetByteArrayParamSize("a", count);
        document.SetIntArrayParam("a", ints, 8);
        document.SetFloatParam("b", d);
    }

    // Every class reads the input and writes what it read; the rest (read
    // back, compare, clone, pixels) runs for one class of the command path,
    // picked by the input's length, and for the class whose element the
    // input is, which keeps each run short.
    qel::CXMLParser element;
    const bool isElement = element.Parse(text);
    const std::size_t typeCount = std::size(kAdjustmentLayerTypes);
    for (std::size_t i = 0; i < typeCount; ++i) {
        auto fromCommand = factory.Create(kAdjustmentLayerTypes[i].id);
        if (!fromCommand) continue;
        fromCommand->LoadFromXml(text);
        Exercise(factory, *fromCommand, i == size % typeCount);
        if (isElement) {
            auto fromElement = factory.Create(kAdjustmentLayerTypes[i].id);
            const bool read = fromElement->ReadXml(element.GetRoot());
            Exercise(factory, *fromElement, read);
        }
    }
    return 0;
}

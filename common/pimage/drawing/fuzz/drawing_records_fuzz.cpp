// Feeds arbitrary text to every drawing-instruction record: the first line
// picks the keyword (any keyword, so unknown ones are tried too), the rest is
// the record text. What was read is written again and read back; a record
// that read its own text must read it again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/pimage/drawing/drawing_instruction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\n');
    const std::string keyword = cut == std::string::npos ? input : input.substr(0, cut);
    const std::string text = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    static const char* const kKeywords[] = {kToolGradient, kToolRadialGradient, kToolAirbrush, kToolRepair,
                                            kToolFill,     kToolLine,           kToolRectangle, kToolEllipse,
                                            kToolPolygon,  kToolCurve};
    std::shared_ptr<DrawingInstruction> record = CreateDrawingInstruction(keyword);
    if (!record) record = CreateDrawingInstruction(kKeywords[size % std::size(kKeywords)]);
    if (record->FromText(text) != 1) return 0;
    const std::string written = record->ToText();
    auto again = CreateDrawingInstruction(record->GetToolName());
    if (again->FromText(written) != 1) __builtin_trap();  // a record must read what it wrote
    record->Clone()->ToText();
    return 0;
}

#include "common/pimage/drawing/drawing_strings.h"

#include <atomic>

namespace {

struct BuiltInString {
    unsigned int id;
    const char* text;
};

// US English; the same texts stand in the resource library's 1033 table.
constexpr BuiltInString kEnglish[] = {
    {8207, "Rectangle"},    {8208, "Line"},          {8209, "Gradient"},       {8210, "Ellipse"},
    {8211, "Airbrush"},     {8214, "Fill"},          {8828, "Repair"},         {8829, "Radial Gradient"},
    {8830, "Curve"},        {8831, "Polygon"},       {26079, "Lighten"},       {26080, "Darken"},
    {26189, "Arrow"},       {26190, "Brush"},        {26199, "Color Replace"}, {26200, "Color Change"},
    {26640, "Blur"},        {26898, "Clone"},        {26899, "Heal"},          {26912, "Sharpen"},
    {27099, "Eraser"},      {27828, "Pencil"},
};

std::atomic<DrawingStringLoader> g_loader{nullptr};

}  // namespace

void SetDrawingStringLoader(DrawingStringLoader loader) { g_loader.store(loader); }

std::string LoadDrawingString(unsigned int id) {
    std::string text;
    if (DrawingStringLoader loader = g_loader.load(); loader && loader(id, &text) && !text.empty()) return text;
    for (const auto& s : kEnglish)
        if (s.id == id) return s.text;
    return {};
}

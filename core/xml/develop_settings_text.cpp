#include "core/xml/develop_settings_text.h"

#include <algorithm>
#include <cstdio>

#include "platform/system/text.h"

namespace {

constexpr std::string_view kIntEnd = "</int>";
constexpr std::string_view kFloatEnd = "</float>";
constexpr std::string_view kParametersEnd = "</parameters>";

// Numbers read and written with '.' whatever the process locale is.
std::int32_t ParseInt32(std::string_view t) { return sys::Atoi(t); }

std::string FloatText(double value) { return sys::Format("%.6f", value); }

std::string IntTag(std::string_view id) { return "<int id=\"" + std::string(id) + "\">"; }
std::string FloatTag(std::string_view id) { return "<float id=\"" + std::string(id) + "\">"; }

}  // namespace

std::int32_t DevelopSettingsText::GetRawInt(std::string_view openTag) const {
    if (text_.size() < 2 || openTag.empty()) return 0;
    const std::size_t start = text_.find(openTag);
    if (start == std::string::npos || start < 2) return 0;
    const std::size_t valueStart = start + openTag.size();
    const std::size_t end = text_.find(kIntEnd, valueStart);
    if (end == std::string::npos) return 0;
    return ParseInt32(std::string_view(text_).substr(valueStart, end - valueStart));
}

bool DevelopSettingsText::Replace(std::string_view openTag, std::string_view endTag, const std::string& value) {
    if (openTag.empty()) return false;
    const std::size_t start = text_.find(openTag);
    if (start == std::string::npos) return false;
    const std::size_t end = text_.find(endTag, start + openTag.size());
    if (end == std::string::npos) return false;
    text_.replace(start, end - start, std::string(openTag) + value);
    return true;
}

bool DevelopSettingsText::Insert(std::string_view openTag, std::string_view endTag, const std::string& value) {
    const std::size_t at = text_.find(kParametersEnd);
    if (at == std::string::npos || at < 2) return false;
    text_.insert(at, "\t\t" + std::string(openTag) + value + std::string(endTag) + "\n");
    return true;
}

bool DevelopSettingsText::ReplaceRawInt(std::string_view openTag, std::int32_t value) {
    return Replace(openTag, kIntEnd, std::to_string(value));
}

bool DevelopSettingsText::InsertRawInt(std::string_view openTag, std::int32_t value) {
    return Insert(openTag, kIntEnd, std::to_string(value));
}

bool DevelopSettingsText::ReplaceRawFloat(std::string_view openTag, double value) {
    return Replace(openTag, kFloatEnd, FloatText(value));
}

bool DevelopSettingsText::InsertRawFloat(std::string_view openTag, double value) {
    return Insert(openTag, kFloatEnd, FloatText(value));
}

void DevelopSettingsText::SetInt(std::string_view id, std::int32_t value) {
    const std::string tag = IntTag(id);
    if (!ReplaceRawInt(tag, value)) InsertRawInt(tag, value);
}

void DevelopSettingsText::SetFloat(std::string_view id, double value) {
    const std::string tag = FloatTag(id);
    if (!ReplaceRawFloat(tag, value)) InsertRawFloat(tag, value);
}

bool DevelopSettingsText::GetCroppedRotatedSize(std::int32_t& width, std::int32_t& height) const {
    width = GetRawInt(IntTag("CroppedRotatedWidth"));
    height = GetRawInt(IntTag("CroppedRotatedHeight"));
    return width != 0 && height != 0;
}

void DevelopSettingsText::SetCroppedRotatedSize(std::int32_t width, std::int32_t height) {
    SetInt("CroppedRotatedWidth", width);
    SetInt("CroppedRotatedHeight", height);
}

bool DevelopSettingsText::GetWhiteBalance(std::int32_t& temperature, std::int32_t& tint) const {
    temperature = GetRawInt(IntTag("WBTemperature"));
    tint = GetRawInt(IntTag("WBTint"));
    return temperature != 0;
}

std::int32_t DevelopSettingsText::GetUseMultipliers() const {
    return GetRawInt(IntTag("UseMultipliersForAsShotWhiteBalance"));
}

void DevelopSettingsText::SetWhiteBalance(std::int32_t temperature, std::int32_t tint) {
    SetInt("ApplyWB", 1);
    SetInt("WBTemperature", temperature);
    SetInt("WBTint", tint);
    SetInt("UseMultipliersForAsShotWhiteBalance", 0);
}

void DevelopSettingsText::ResetGeometry() {
    struct Point {
        const char* x;
        const char* y;
        double xv, yv;
    };
    static const Point points[] = {
        {"Point0_X", "Point0_Y", 0, 0},   {"Point1_X", "Point1_Y", 0, 0.5}, {"Point2_X", "Point2_Y", 0, 1},
        {"Point3_X", "Point3_Y", 0.5, 1}, {"Point4_X", "Point4_Y", 1, 1},   {"Point5_X", "Point5_Y", 1, 0.5},
        {"Point6_X", "Point6_Y", 1, 0},   {"Point7_X", "Point7_Y", 0.5, 0},
    };
    for (const Point& p : points) {
        SetFloat(p.x, p.xv);
        SetFloat(p.y, p.yv);
    }
    for (const char* id : {"Straighten", "Rotation", "IsCropAreaDefined", "CroppedRotatedWidth", "CroppedRotatedHeight"})
        SetInt(id, 0);
}

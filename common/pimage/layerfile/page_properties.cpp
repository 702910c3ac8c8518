#include "common/pimage/layerfile/page_properties.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "core/constants/adjustment_layer_types.h"
#include "core/constants/layered_file_keys.h"
#include "core/util/base64.h"
#include "platform/system/text.h"

namespace layerfile {

std::string FormatInt(std::int64_t v) { return std::to_string(v); }
std::string FormatUInt(std::uint32_t v) { return std::to_string(v); }
std::string FormatReal(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.12f", v);
    return buf;
}

std::string EncodeBinaryText(std::string_view utf8) {
    const std::u16string units = sys::Utf8ToUtf16(utf8);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t u : units) {
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return Base64EncodeToString(bytes.data(), bytes.size());
}

bool DecodeBinaryText(std::string_view base64, std::string* utf8) {
    if (base64.empty()) {
        utf8->clear();
        return true;
    }
    std::vector<std::uint8_t> bytes;
    if (Base64DecodeToBytes(base64, bytes) < 0 || bytes.size() % 2 != 0) return false;
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    *utf8 = sys::Utf16ToUtf8(units);
    return true;
}

namespace {

const qel::CXMLNode* Child(const qel::CXMLNode* e, std::string_view name) { return e->FindChild(name); }

std::string TextOf(const qel::CXMLNode* n) { return n->HasText() ? n->GetText() : std::string(); }

bool ParseInt(const std::string& text, std::int64_t* out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE) return false;
    *out = v;
    return true;
}

bool ParseUInt(const std::string& text, std::uint32_t* out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (end == text.c_str() || errno == ERANGE || v > 0xFFFFFFFFull) return false;
    *out = static_cast<std::uint32_t>(v);
    return true;
}

bool ParseReal(const std::string& text, double* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return false;
    *out = v;
    return true;
}

void AddText(qel::CXMLNode* e, std::string_view name, std::string text) {
    auto* c = e->AppendChild(std::make_unique<qel::CXMLNode>(name));
    c->SetText(std::string_view(text));
}

// Reads a required int child into *out; false when missing or unreadable.
bool ReadInt32(const qel::CXMLNode* e, std::string_view name, std::int32_t* out) {
    const auto* c = Child(e, name);
    std::int64_t v;
    if (!c || !ParseInt(TextOf(c), &v) || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<std::int32_t>(v);
    return true;
}

bool ReadRealChild(const qel::CXMLNode* e, std::string_view name, double* out) {
    const auto* c = Child(e, name);
    return c && ParseReal(TextOf(c), out);
}

bool ReadBinaryChild(const qel::CXMLNode* e, std::string_view name, std::string* out) {
    const auto* c = Child(e, name);
    return c && DecodeBinaryText(TextOf(c), out);
}

// MajorVersion attribute as an integer; a missing attribute counts as 0.
bool MajorOf(const qel::CXMLNode* e, std::int64_t* out) {
    const auto* a = e->FindAttribute(lfkeys::kMajorVersion);
    if (!a) {
        *out = 0;
        return true;
    }
    return ParseInt(a->GetValue(), out);
}

}  // namespace

qel::CXMLNode* CQELCFilePageProperties::WriteXml() const {
    auto e = std::make_unique<qel::CXMLNode>(m_name);
    e->AppendAttribute(lfkeys::kMajorVersion, FormatUInt(static_cast<std::uint32_t>(m_major)));
    e->AppendAttribute(lfkeys::kMinorVersion, FormatUInt(static_cast<std::uint32_t>(m_minor)));
    WriteChildren(e.get());
    return e.release();
}

int CQELCFilePageProperties::ReadXml(const qel::CXMLNode* pageElement) {
    if (!pageElement) return kReadMissingElement;
    const auto* e = pageElement->FindChild(m_name);
    if (!e) return kReadMissingElement;
    std::int64_t major;
    if (!MajorOf(e, &major)) return kReadBadValue;
    if (major > m_major) return kReadTooNew;
    return ReadChildren(e);
}

void CQELCFileLayerPageProps::WriteChildren(qel::CXMLNode* e) const { AddText(e, lfkeys::kPosition, FormatInt(Position)); }
int CQELCFileLayerPageProps::ReadChildren(const qel::CXMLNode* e) {
    return ReadInt32(e, lfkeys::kPosition, &Position) ? kReadOk : kReadBadValue;
}

std::shared_ptr<CameraSettings> CQELCFileRGBImagePageProps::GetCameraSettings() const {
    if (Camera.CameraModel.empty()) return nullptr;
    return std::make_shared<CameraSettings>(Camera);
}

namespace {
constexpr const char* kMatrixKeys[6] = {lfkeys::kMatrix11, lfkeys::kMatrix12, lfkeys::kMatrix21,
                                        lfkeys::kMatrix22, lfkeys::kMatrix31, lfkeys::kMatrix32};
}

void CQELCFileRGBImagePageProps::WriteChildren(qel::CXMLNode* e) const {
    AddText(e, lfkeys::kName, EncodeBinaryText(Name));
    AddText(e, lfkeys::kOpacity, FormatInt(Opacity));
    AddText(e, lfkeys::kBlendMode, BlendMode);
    AddText(e, lfkeys::kVisibility, FormatInt(Visibility));
    AddText(e, lfkeys::kClipped, FormatInt(Clipped));
    for (int i = 0; i < 6; ++i) AddText(e, kMatrixKeys[i], FormatReal(Matrix[static_cast<std::size_t>(i)]));
    AddText(e, lfkeys::kFocalLength, FormatReal(Camera.FocalLength));
    AddText(e, lfkeys::kFocalDistance, FormatReal(Camera.FocalDistance));
    AddText(e, lfkeys::kAperature, FormatReal(Camera.Aperture));
    AddText(e, lfkeys::kLensModel, Camera.LensModel);
    AddText(e, lfkeys::kCameraMake, Camera.CameraMake);
    AddText(e, lfkeys::kCameraModel, Camera.CameraModel);
    AddText(e, lfkeys::kShutterSpeed, FormatReal(Camera.ShutterSpeed));
    AddText(e, lfkeys::kISOValue, FormatInt(Camera.ISO));
    AddText(e, lfkeys::kFNumber, FormatReal(Camera.FNumber));
}

int CQELCFileRGBImagePageProps::ReadChildren(const qel::CXMLNode* e) {
    if (!ReadBinaryChild(e, lfkeys::kName, &Name)) return kReadBadValue;
    if (!ReadInt32(e, lfkeys::kOpacity, &Opacity)) return kReadBadValue;
    const auto* blend = Child(e, lfkeys::kBlendMode);
    if (!blend) return kReadBadValue;
    BlendMode = TextOf(blend);
    if (!ReadInt32(e, lfkeys::kVisibility, &Visibility) || !ReadInt32(e, lfkeys::kClipped, &Clipped))
        return kReadBadValue;
    for (int i = 0; i < 6; ++i) {
        double v;
        if (!ReadRealChild(e, kMatrixKeys[i], &v)) return kReadBadValue;
        Matrix[static_cast<std::size_t>(i)] = static_cast<float>(v);
    }
    // Camera values are optional.
    ReadRealChild(e, lfkeys::kFocalLength, &Camera.FocalLength);
    ReadRealChild(e, lfkeys::kFocalDistance, &Camera.FocalDistance);
    ReadRealChild(e, lfkeys::kAperature, &Camera.Aperture);
    ReadRealChild(e, lfkeys::kFNumber, &Camera.FNumber);
    double shutter;
    if (ReadRealChild(e, lfkeys::kShutterSpeed, &shutter)) Camera.ShutterSpeed = static_cast<float>(shutter);
    ReadInt32(e, lfkeys::kISOValue, &Camera.ISO);
    if (const auto* c = Child(e, lfkeys::kLensModel)) Camera.LensModel = TextOf(c);
    if (const auto* c = Child(e, lfkeys::kCameraMake)) Camera.CameraMake = TextOf(c);
    if (const auto* c = Child(e, lfkeys::kCameraModel)) Camera.CameraModel = TextOf(c);
    return kReadOk;
}

CQELCFileLayerStyleProperties::CQELCFileLayerStyleProperties()
    : CQELCFilePageProperties("LayerStyleProperties", 1, 0) {
    for (const auto& k : lfkeys::kLayerStyleKeys) Values.push_back(k.defaultValue);
}

void CQELCFileLayerStyleProperties::WriteChildren(qel::CXMLNode* e) const {
    std::size_t i = 0;
    for (const auto& k : lfkeys::kLayerStyleKeys) {
        const double v = i < Values.size() ? Values[i] : k.defaultValue;
        ++i;
        if (k.isFloat) AddText(e, k.name, FormatReal(static_cast<float>(v)));
        else if (std::string_view(k.name).ends_with("COLOUR")) AddText(e, k.name, FormatUInt(static_cast<std::uint32_t>(v)));
        else AddText(e, k.name, FormatInt(static_cast<std::int64_t>(v)));
    }
}

int CQELCFileLayerStyleProperties::ReadChildren(const qel::CXMLNode* e) {
    std::vector<double> values;
    for (const auto& k : lfkeys::kLayerStyleKeys) {
        const auto* c = Child(e, k.name);
        if (!c) return kReadBadValue;
        const std::string text = TextOf(c);
        if (k.isFloat) {
            double v;
            if (!ParseReal(text, &v)) return kReadBadValue;
            values.push_back(static_cast<float>(v));
        } else if (std::string_view(k.name).ends_with("COLOUR")) {
            std::uint32_t v;
            if (!ParseUInt(text, &v)) return kReadBadValue;
            values.push_back(v);
        } else {
            std::int64_t v;
            if (!ParseInt(text, &v)) return kReadBadValue;
            values.push_back(static_cast<double>(v));
        }
    }
    Values = std::move(values);
    return kReadOk;
}

void CQELCFileMaskPageProps::WriteChildren(qel::CXMLNode* e) const {
    AddText(e, lfkeys::kMaskFeathering, FormatInt(MaskFeathering));
    AddText(e, lfkeys::kMaskToggle, FormatInt(MaskToggle));
}
int CQELCFileMaskPageProps::ReadChildren(const qel::CXMLNode* e) {
    if (!ReadInt32(e, lfkeys::kMaskFeathering, &MaskFeathering)) return kReadBadValue;
    if (!ReadInt32(e, lfkeys::kMaskToggle, &MaskToggle)) MaskToggle = 1;
    return kReadOk;
}

void CQELCFileSettingsProperties::SetSettingsElement(const qel::CXMLNode* element) {
    m_settings.reset(element ? element->Clone() : nullptr);
}
void CQELCFileSettingsProperties::WriteChildren(qel::CXMLNode* e) const {
    if (m_settings) e->AppendChild(m_settings->Clone());
}
int CQELCFileSettingsProperties::ReadChildren(const qel::CXMLNode* e) {
    const auto* first = e->ChildAt(0);
    if (!first || !first->HasName() || !Accepts(first)) return kReadBadValue;
    m_settings.reset(first->Clone());
    return kReadOk;
}

bool CQELCFileAdjustmentPageProperties::Accepts(const qel::CXMLNode* child) const {
    return AdjustmentLayerTypeFromName(child->GetName()) != 0;
}
std::int32_t CQELCFileAdjustmentPageProperties::GetTypeId() const {
    return m_settings ? AdjustmentLayerTypeFromName(m_settings->GetName()) : 0;
}
bool CQELCFileTextPageProperties::Accepts(const qel::CXMLNode* child) const {
    return child->GetName() == lfkeys::kTextLayerSetting;
}

void CQELCFileFlattenedPageProps::WriteChildren(qel::CXMLNode* e) const {
    AddText(e, lfkeys::kApplicationName, EncodeBinaryText(ApplicationName));
    AddText(e, lfkeys::kApplicationVersion, EncodeBinaryText(ApplicationVersion));
}
int CQELCFileFlattenedPageProps::ReadChildren(const qel::CXMLNode* e) {
    if (!ReadBinaryChild(e, lfkeys::kApplicationName, &ApplicationName)) return kReadBadValue;
    if (!ReadBinaryChild(e, lfkeys::kApplicationVersion, &ApplicationVersion)) return kReadBadValue;
    return kReadOk;
}

namespace {
std::string GuideKey(char kind, std::size_t i) {
    return std::string(lfkeys::kGuidelineNumber_) + kind + std::to_string(i);
}
bool ReadBinaryInt(const qel::CXMLNode* e, const std::string& name, std::int32_t* out) {
    std::string text;
    std::int64_t v;
    if (!ReadBinaryChild(e, name, &text) || !ParseInt(text, &v) || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<std::int32_t>(v);
    return true;
}
}  // namespace

void CQELCGuidelinePageProperties::WriteChildren(qel::CXMLNode* e) const {
    AddText(e, lfkeys::kNumberOfGuidelines, EncodeBinaryText(FormatInt(static_cast<std::int64_t>(Guidelines.size()))));
    const std::size_t n = Guidelines.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Guideline& g = Guidelines[n - 1 - i];
        AddText(e, GuideKey('P', i), EncodeBinaryText(FormatInt(g.P)));
        AddText(e, GuideKey('H', i), EncodeBinaryText(FormatInt(g.H)));
    }
}

int CQELCGuidelinePageProperties::ReadXml(const qel::CXMLNode* pageElement) {
    if (!pageElement) return kReadBadValue;
    std::int64_t pageMajor;
    if (!MajorOf(pageElement, &pageMajor) || pageMajor < 0) return kReadBadValue;
    // Root pages before version 2 carry no guidelines.
    if (pageMajor < 2) return kReadOk;
    return CQELCFilePageProperties::ReadXml(pageElement);
}

int CQELCGuidelinePageProperties::ReadChildren(const qel::CXMLNode* e) {
    Guidelines.clear();
    if (!Child(e, lfkeys::kNumberOfGuidelines)) return kReadOk;
    std::int32_t count;
    if (!ReadBinaryInt(e, lfkeys::kNumberOfGuidelines, &count) || count < 0) return kReadBadValue;
    // Never trust the count beyond the children actually present.
    if (static_cast<std::size_t>(count) > e->ChildCount()) return kReadBadValue;
    for (std::int32_t i = 0; i < count; ++i) {
        Guideline g;
        if (!ReadBinaryInt(e, GuideKey('P', static_cast<std::size_t>(i)), &g.P) ||
            !ReadBinaryInt(e, GuideKey('H', static_cast<std::size_t>(i)), &g.H))
            return kReadBadValue;
        Guidelines.push_back(g);
    }
    return kReadOk;
}

}  // namespace layerfile

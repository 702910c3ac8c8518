// The property elements of a layered-file page: each object writes one child
// element of the page's "QELCPageProperties" element and reads it back.
// Read results: 0 success, 2 newer than supported, 5 element missing,
// 6 a required child missing or unreadable.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/xml/xml_parser.h"

namespace layerfile {

inline constexpr int kReadOk = 0;
inline constexpr int kReadTooNew = 2;
inline constexpr int kReadMissingElement = 5;
inline constexpr int kReadBadValue = 6;

// Text forms of the children.
std::string FormatInt(std::int64_t v);
std::string FormatUInt(std::uint32_t v);
std::string FormatReal(double v);
// Base64 of the UTF-16LE code units of a UTF-8 string, and back.
std::string EncodeBinaryText(std::string_view utf8);
bool DecodeBinaryText(std::string_view base64, std::string* utf8);

class CQELCFilePageProperties {
public:
    CQELCFilePageProperties(std::string name, std::int32_t major, std::int32_t minor)
        : m_name(std::move(name)), m_major(major), m_minor(minor) {}
    virtual ~CQELCFilePageProperties() = default;

    // A new detached element, or null on failure.
    virtual qel::CXMLNode* WriteXml() const;
    // Reads from the page's "QELCPageProperties" element.
    virtual int ReadXml(const qel::CXMLNode* pageElement);

    const std::string& GetName() const { return m_name; }
    std::int32_t GetMajorVersion() const { return m_major; }

protected:
    virtual void WriteChildren(qel::CXMLNode* element) const = 0;
    virtual int ReadChildren(const qel::CXMLNode* element) = 0;

    std::string m_name;
    std::int32_t m_major;
    std::int32_t m_minor;
};

class CQELCFileLayerPageProps : public CQELCFilePageProperties {
public:
    CQELCFileLayerPageProps() : CQELCFilePageProperties("LayerPageProperties", 1, 0) {}
    std::int32_t Position = 0;

protected:
    void WriteChildren(qel::CXMLNode* element) const override;
    int ReadChildren(const qel::CXMLNode* element) override;
};

struct CameraSettings {
    double FocalLength = 0, FocalDistance = 0, Aperture = 0, FNumber = 0;
    float ShutterSpeed = 0;
    std::int32_t ISO = 0;
    std::string LensModel, CameraMake, CameraModel;
    bool operator==(const CameraSettings&) const = default;
};

class CQELCFileRGBImagePageProps : public CQELCFilePageProperties {
public:
    CQELCFileRGBImagePageProps() : CQELCFilePageProperties("RGBImagePageProperties", 1, 0) {}
    std::string Name;
    std::int32_t Opacity = 100;
    std::string BlendMode = "Normal";
    std::int32_t Visibility = 1;
    std::int32_t Clipped = 0;
    std::array<float, 6> Matrix = {1, 0, 0, 1, 0, 0};
    CameraSettings Camera;
    // Camera settings only when a camera model was read.
    std::shared_ptr<CameraSettings> GetCameraSettings() const;

protected:
    void WriteChildren(qel::CXMLNode* element) const override;
    int ReadChildren(const qel::CXMLNode* element) override;
};

// The six layer effects' switches and parameters, in stored order.
class CQELCFileLayerStyleProperties : public CQELCFilePageProperties {
public:
    CQELCFileLayerStyleProperties();
    std::vector<double> Values;  // one per key, integers and colours included

protected:
    void WriteChildren(qel::CXMLNode* element) const override;
    int ReadChildren(const qel::CXMLNode* element) override;
};

class CQELCFileMaskPageProps : public CQELCFilePageProperties {
public:
    CQELCFileMaskPageProps() : CQELCFilePageProperties("LayerMaskProperties", 1, 1) {}
    std::int32_t MaskFeathering = 0;
    std::int32_t MaskToggle = 1;

protected:
    void WriteChildren(qel::CXMLNode* element) const override;
    int ReadChildren(const qel::CXMLNode* element) override;
};

// A property element carrying one settings element (adjustment or text
// settings), kept as an XML subtree for the settings classes to read.
class CQELCFileSettingsProperties : public CQELCFilePageProperties {
public:
    explicit CQELCFileSettingsProperties(std::string name) : CQELCFilePageProperties(std::move(name), 1, 0) {}
    // Takes a copy.
    void SetSettingsElement(const qel::CXMLNode* element);
    const qel::CXMLNode* GetSettingsElement() const { return m_settings.get(); }

protected:
    void WriteChildren(qel::CXMLNode* element) const override;
    int ReadChildren(const qel::CXMLNode* element) override;
    virtual bool Accepts(const qel::CXMLNode* child) const = 0;
    std::unique_ptr<qel::CXMLNode> m_settings;
};

class CQELCFileAdjustmentPageProperties : public CQELCFileSettingsProperties {
public:
    CQELCFileAdjustmentPageProperties() : CQELCFileSettingsProperties("AdjustmentLayerSetting") {}
    // The adjustment type id named by the settings element (0 when none).
    std::int32_t GetTypeId() const;

protected:
    bool Accepts(const qel::CXMLNode* child) const override;
};

class CQELCFileTextPageProperties : public CQELCFileSettingsProperties {
public:
    CQELCFileTextPageProperties() : CQELCFileSettingsProperties("TextLayerSetting") {}

protected:
    bool Accepts(const qel::CXMLNode* child) const override;
};

class CQELCFileFlattenedPageProps : public CQELCFilePageProperties {
public:
    CQELCFileFlattenedPageProps() : CQELCFilePageProperties("FlattenedPageProperties", 1, 0) {}
    std::string ApplicationName, ApplicationVersion;

protected:
    void WriteChildren(qel::CXMLNode* element) const override;
    int ReadChildren(const qel::CXMLNode* element) override;
};

struct Guideline {
    std::int32_t Unused = 0, H = 0, P = 0;
    bool operator==(const Guideline&) const = default;
};

class CQELCGuidelinePageProperties : public CQELCFilePageProperties {
public:
    CQELCGuidelinePageProperties() : CQELCFilePageProperties("GuidelinePageProperties", 2, 0) {}
    std::vector<Guideline> Guidelines;
    int ReadXml(const qel::CXMLNode* pageElement) override;

protected:
    void WriteChildren(qel::CXMLNode* element) const override;
    int ReadChildren(const qel::CXMLNode* element) override;
};

}  // namespace layerfile

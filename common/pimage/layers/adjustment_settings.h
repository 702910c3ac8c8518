// Adjustment-layer settings: one object per adjustment type, named by the
// type name (also its XML element name) and numbered by the type id. The
// factory makes a settings object by id or by name.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "common/pimage/bitmap/dib.h"
#include "core/xml/xml_parser.h"

class CAdjustmentLayerSettings {
public:
    CAdjustmentLayerSettings(std::int32_t typeId, std::string typeName)
        : m_typeId(typeId), m_typeName(std::move(typeName)) {}
    virtual ~CAdjustmentLayerSettings() = default;

    virtual std::int32_t GetTypeId() const { return m_typeId; }
    const std::string& GetTypeName() const { return m_typeName; }
    std::int32_t GetMajorVersion() const { return m_major; }
    std::int32_t GetMinorVersion() const { return m_minor; }

    // Appends the settings element (type name, version "1") to parent.
    virtual qel::CXMLNode* WriteXml(qel::CXMLNode* parent) const;
    // Reads an element of this type; false for another name or a newer major.
    virtual bool ReadXml(const qel::CXMLNode* element);

    // Applies the adjustment to a 24- or 32-bit image in place; false when
    // the type has no pixel rule here (the image is then unchanged).
    virtual bool Apply(const CDIBPtr& image) const;

    virtual std::shared_ptr<CAdjustmentLayerSettings> Clone() const;

    // Named parameters of the type, kept as their stored text.
    std::map<std::string, std::string> Params;

protected:
    std::int32_t m_typeId;
    std::string m_typeName;
    std::int32_t m_major = 1;
    std::int32_t m_minor = 0;
};

// Inverts the colour channels.
class CAdjustmentLayerInvertSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerInvertSettings() : CAdjustmentLayerSettings(6, "AdjustmentLayerInvert") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
};

// Exposure in stops ("Exposure" parameter): every colour channel times 2^stops.
class CAdjustmentLayerExposureSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerExposureSettings() : CAdjustmentLayerSettings(1, "AdjustmentLayerExposure") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
};

// Posterize ("Levels", default 4): each colour channel through a 100-step
// table of Levels output values.
class CAdjustmentLayerPosterizeSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerPosterizeSettings() : CAdjustmentLayerSettings(4, "AdjustmentLayerPosterize") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
    // The 100-entry table for a level count (2 or more).
    static std::array<float, 100> Table(int levels);
};

// Mixes a solid colour ("Red" 200, "Green" 200, "Blue" 0) in at "Density"
// percent (30).
class CAdjustmentLayerAddSolidColorSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerAddSolidColorSettings() : CAdjustmentLayerSettings(8, "AdjustmentLayerAddSolidColor") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
};

// Grey from percent channel weights ("Red" 30, "Green" 59, "Blue" 11) plus
// "Brightness" percent (0).
class CAdjustmentLayerBlackAndWhiteSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerBlackAndWhiteSettings() : CAdjustmentLayerSettings(9, "AdjustmentLayerBlackAndWhite") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
};

// White where the luminance reaches "Threshold" percent (50), else black.
class CAdjustmentLayerThresholdSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerThresholdSettings() : CAdjustmentLayerSettings(10, "AdjustmentLayerThreshold") {}
    bool Apply(const CDIBPtr& image) const override;
    std::shared_ptr<CAdjustmentLayerSettings> Clone() const override;
};

class CAdjustmentLayerFactory {
public:
    using Maker = std::function<std::shared_ptr<CAdjustmentLayerSettings>()>;
    CAdjustmentLayerFactory();
    virtual ~CAdjustmentLayerFactory() = default;
    // Empty for an id or name that is not registered.
    virtual std::shared_ptr<CAdjustmentLayerSettings> Create(std::int32_t typeId) const;
    virtual std::shared_ptr<CAdjustmentLayerSettings> Create(const std::string& typeName) const;

private:
    std::unordered_map<std::string, Maker> m_byName;
    std::unordered_map<std::int32_t, Maker> m_byId;
};

// DC_PlugIn and IF_PlugIn: the host sides of camera plug-ins (listed, their
// information cached in the registry, their settings dialog opened from the
// acquisition sources; the transfer entries are resolved but never called)
// and filter plug-ins (image filters run interactively or replayed with
// stored values). Codes: cameras -7 unavailable or fault, -2 missing entry;
// filters -10 and -4.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/plugins/abi/camera_abi.h"
#include "platform/plugins/abi/filter_abi.h"
#include "plugins/published_record.h"
#include "plugins/table_plug_in.h"

inline constexpr std::int32_t kDcUnavailable = -7;
inline constexpr std::int32_t kDcMissingEntry = -2;
inline constexpr std::int32_t kIfUnavailable = -10;
inline constexpr std::int32_t kIfMissingEntry = -4;
inline constexpr std::int32_t kIfNoSuchFilter = -12;

class DC_PlugIn : public TablePlugIn {
public:
    using Entry = apl::CameraEntry;

    DC_PlugIn();
    ~DC_PlugIn() override;

    PlugInKind Kind() const override { return kKindCameras; }
    void FreeInfo() override;
    std::u16string InfoName() const override;
    int IconIndex() const override {
        const apl::DCP_PlugInInfo* info = m_info.Get();
        return info ? info->m_iconIndex : -1;
    }
    std::u16string GetInfoText(int column, int capacity) const override;
    std::int32_t SaveInfoToCache(sys::HANDLE key) override;
    std::int32_t LoadInfoFromCache(sys::HANDLE key) override;
    // The settings dialog for no particular camera (-1).
    std::int32_t ShowPlugInDialog(apl::PlugInWindow owner) override;

    const apl::DCP_PlugInInfo* GetCameraInfo() const { return m_info.Get(); }
    int GetCameraCount() const {
        const apl::DCP_PlugInInfo* info = m_info.Get();
        return info ? info->m_cameraCount : 0;
    }
    const apl::DCP_CameraInfo* GetCamera(int index) const;

protected:
    bool RequiredPresent() const override;
    bool WideNote() const override;
    std::int32_t Start() override;
    std::int32_t Describe() override;
    bool HasInfo() const override { return m_info.Get() != nullptr; }
    std::u16string NameOfRecord(const void* record, bool wide) const override;
    bool KeepsErrorHandler() const override { return true; }

private:
    static void FreeRecord(apl::DCP_PlugInInfo* info);
    static bool SameRecord(const apl::DCP_PlugInInfo& a, const apl::DCP_PlugInInfo& b);

    PublishedRecord<apl::DCP_PlugInInfo> m_info{FreeRecord, SameRecord};
};

class IF_PlugIn : public TablePlugIn {
public:
    using Entry = apl::FilterEntry;

    IF_PlugIn();
    ~IF_PlugIn() override;

    PlugInKind Kind() const override { return kKindFilters; }
    void FreeInfo() override;
    std::u16string InfoName() const override;
    int IconIndex() const override {
        const apl::IFP_PlugInInfo* info = m_info.Get();
        return info ? info->iconIndex : -1;
    }
    std::u16string GetInfoText(int column, int capacity) const override;
    // The fault handling asks no filter plug-in how to react.
    std::int32_t CallErrorHandler(std::int32_t) override { return -1; }

    const apl::IFP_PlugInInfo* GetFilterInfo() const { return m_info.Get(); }
    int GetFilterCount() const {
        const apl::IFP_PlugInInfo* info = m_info.Get();
        return info ? info->filterCount : 0;
    }
    const apl::IFP_FilterEntry* GetFilter(int index) const;
    // The first filter with the id, or null.
    const apl::IFP_FilterEntry* FindFilter(std::uint32_t filterId) const;
    std::u16string GetFilterTitle(std::uint32_t filterId) const;
    // 0 with `params` set; kIfNoSuchFilter (pointer unchanged) otherwise.
    std::int32_t GetFilterParams(std::uint32_t filterId, const apl::IFP_FilterParams** params) const;
    // The PNG of the first filter with the id and a non-zero icon id, from
    // the loaded plug-in file's icons; empty otherwise.
    std::vector<std::uint8_t> GetFilterIcon(std::uint32_t filterId) const;

    std::int32_t RunFilter(const apl::IFP_ImageDesc* image, const apl::IFP_RunOptions* options, std::uint32_t filterId,
                           const apl::IFP_ParamList* values);
    std::int32_t RunMenuFilter(apl::PlugInWindow owner, const apl::IFP_ImageDesc* image,
                               const apl::IFP_ImageDesc* mask, std::uint32_t filterId, apl::IFP_ParamList** values);
    std::int32_t RunMenuFilterAction(const apl::IFP_ImageDesc* image, const apl::IFP_ImageDesc* mask,
                                     std::uint32_t filterId, const apl::IFP_ParamList* values);
    std::int32_t FreeAllocatedParams(apl::IFP_ParamList* values);

protected:
    bool RequiredPresent() const override;
    bool WideNote() const override { return false; }
    std::int32_t Describe() override;
    bool HasInfo() const override { return m_info.Get() != nullptr; }
    std::u16string NameOfRecord(const void* record, bool wide) const override;

private:
    static void FreeRecord(apl::IFP_PlugInInfo* info);
    static bool SameRecord(const apl::IFP_PlugInInfo& a, const apl::IFP_PlugInInfo& b);

    PublishedRecord<apl::IFP_PlugInInfo> m_info{FreeRecord, SameRecord};
};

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
    int IconIndex() const override { return m_info ? m_info->m_iconIndex : -1; }
    std::u16string GetInfoText(int column, int capacity) const override;
    std::int32_t SaveInfoToCache(sys::HANDLE key) override;
    std::int32_t LoadInfoFromCache(sys::HANDLE key) override;
    // The settings dialog for no particular camera (-1).
    std::int32_t ShowPlugInDialog(apl::PlugInWindow owner) override;

    const apl::DCP_PlugInInfo* GetCameraInfo() const { return m_info; }
    int GetCameraCount() const { return m_info ? m_info->m_cameraCount : 0; }
    const apl::DCP_CameraInfo* GetCamera(int index) const;

protected:
    bool RequiredPresent() const override;
    bool WideNote() const override;
    std::int32_t Start() override;
    std::int32_t Describe() override;
    bool HasInfo() const override { return m_info != nullptr; }
    std::u16string NameOfRecord(const void* record, bool wide) const override;
    bool KeepsErrorHandler() const override { return true; }

private:
    apl::DCP_PlugInInfo* m_info = nullptr;
};

class IF_PlugIn : public TablePlugIn {
public:
    using Entry = apl::FilterEntry;

    IF_PlugIn();
    ~IF_PlugIn() override;

    PlugInKind Kind() const override { return kKindFilters; }
    void FreeInfo() override;
    std::u16string InfoName() const override;
    int IconIndex() const override { return m_info ? m_info->iconIndex : -1; }
    std::u16string GetInfoText(int column, int capacity) const override;
    // The fault handling asks no filter plug-in how to react.
    std::int32_t CallErrorHandler(std::int32_t) override { return -1; }

    const apl::IFP_PlugInInfo* GetFilterInfo() const { return m_info; }
    int GetFilterCount() const { return m_info ? m_info->filterCount : 0; }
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
    bool HasInfo() const override { return m_info != nullptr; }
    std::u16string NameOfRecord(const void* record, bool wide) const override;

private:
    apl::IFP_PlugInInfo* m_info = nullptr;
};

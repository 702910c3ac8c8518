// Camera plug-ins (kind "DC"): records, entry points and codes. The host
// lists camera plug-ins, caches their information and opens their settings
// dialog; the transfer entry points are resolved and required but not called.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "platform/plugins/abi/plugin_abi.h"

namespace apl {

struct DCP_CameraInfo {
    std::int32_t m_value0;             // 0
    char m_name[40];                   // 4
    std::int32_t m_value44;            // 44
    std::int32_t m_value48;            // 48
};
static_assert(sizeof(DCP_CameraInfo) == 52);

// The information record (narrow texts, 64 bytes).
struct DCP_PlugInInfo {
    std::int32_t m_value0;             // 0
    std::int32_t m_value1;             // 4
    char m_name[40];                   // 8
    std::int32_t m_iconIndex;          // 48
    std::int32_t m_cameraCount;        // 52
    DCP_CameraInfo* m_cameras;         // 56
};
static_assert(sizeof(DCP_PlugInInfo) == 64);
static_assert(offsetof(DCP_PlugInInfo, m_iconIndex) == 48);
static_assert(offsetof(DCP_PlugInInfo, m_cameras) == 56);

// What DCP_GetPlugInInfoW hands out: the wide name at offset 8.
struct DCP_PlugInInfoW {
    std::int32_t m_value0;
    std::int32_t m_value1;
    char16_t m_name[40];
};

extern "C" {
using PfnCameraInit = std::int32_t (*)(const HostInfo* host);
using PfnCameraGetPlugInInfo = std::int32_t (*)(const DCP_PlugInInfo** info);
using PfnCameraDialog = std::int32_t (*)(PlugInWindow owner, std::int32_t camera);
}

enum class CameraEntry : int {
    Init, Free, GetPlugInInfo, ShowPlugInDialog, GetError, Connect, Disconnect, GetDirInfo, FreeDirInfo,
    FreeFileInfo, GetFileInfo, GetFile, GetFileStart, GetFileStep, GetFileStop, DeleteFile, TakePicture,
    TakePictureConfig, Help, ErrorHandler, Count
};
// Init: "DCP_Init" in the narrow slot, "DCP_InitW" (else "DC_Init") in the
// wide one; GetPlugInInfo likewise without an unprefixed name; every other
// entry has exactly one name.
inline constexpr EntryNames kCameraEntryNames[] = {
    {"DCP_Init", "DCP_InitW", nullptr, "DC_Init"},
    {nullptr, "DCP_Free", nullptr, nullptr},
    {"DCP_GetPlugInInfo", "DCP_GetPlugInInfoW", nullptr, nullptr},
    {nullptr, "DCP_ShowPlugInDialog", nullptr, nullptr},
    {nullptr, "DCP_GetError", nullptr, nullptr},
    {nullptr, "DCP_Connect", nullptr, nullptr},
    {nullptr, "DCP_Disconnect", nullptr, nullptr},
    {nullptr, "DCP_GetDirInfo", nullptr, nullptr},
    {nullptr, "DCP_FreeDirInfo", nullptr, nullptr},
    {nullptr, "DCP_FreeFileInfo", nullptr, nullptr},
    {nullptr, "DCP_GetFileInfo", nullptr, nullptr},
    {nullptr, "DCP_GetFile", nullptr, nullptr},
    {nullptr, "DCP_GetFileStart", nullptr, nullptr},
    {nullptr, "DCP_GetFileStep", nullptr, nullptr},
    {nullptr, "DCP_GetFileStop", nullptr, nullptr},
    {nullptr, "DCP_DeleteFile", nullptr, nullptr},
    {nullptr, "DCP_TakePicture", nullptr, nullptr},
    {nullptr, "DCP_TakePictureConfig", nullptr, nullptr},
    {nullptr, "DCP_Help", nullptr, nullptr},
    {nullptr, "DCP_ErrorHandler", nullptr, nullptr},
};
static_assert(std::size(kCameraEntryNames) == static_cast<std::size_t>(CameraEntry::Count));

}  // namespace apl

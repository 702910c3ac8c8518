// Command plug-ins (kind "CX") and pane plug-ins (kind "PX"): records,
// entry points and codes. Neither kind bridges its narrow and wide forms:
// the caller reads the plug-in's width and builds the matching request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "platform/plugins/abi/plugin_abi.h"

namespace apl {

// ---- commands ----------------------------------------------------------------------

struct CXP_CommandInfo {
    std::int32_t m_value0;             // 0
    std::int32_t m_value1;             // 4
    std::uint8_t m_blocks[4][16];      // 8
    char16_t m_name[40];               // 72
    char16_t m_text2[40];              // 152
    char16_t m_text3[80];              // 232
    std::int32_t m_commandValue;       // 392
    char16_t m_text4[36];              // 396
    std::uint32_t m_commandFlags;      // 468
};
static_assert(sizeof(CXP_CommandInfo) == 472);
static_assert(offsetof(CXP_CommandInfo, m_name) == 72);
static_assert(offsetof(CXP_CommandInfo, m_text3) == 232);
static_assert(offsetof(CXP_CommandInfo, m_commandValue) == 392);
static_assert(offsetof(CXP_CommandInfo, m_text4) == 396);
static_assert(offsetof(CXP_CommandInfo, m_commandFlags) == 468);

struct CXP_CommandInfoA {
    std::int32_t m_value0;             // 0
    std::int32_t m_value1;             // 4
    std::uint8_t m_blocks[4][16];      // 8
    char m_name[40];                   // 72
    char m_text2[40];                  // 112
    char m_text3[80];                  // 152
    std::int32_t m_commandValue;       // 232
    char m_text4[36];                  // 236
    std::uint32_t m_commandFlags;      // 272
};
static_assert(sizeof(CXP_CommandInfoA) == 276);
static_assert(offsetof(CXP_CommandInfoA, m_commandValue) == 232);
static_assert(offsetof(CXP_CommandInfoA, m_commandFlags) == 272);

// One selected file of a command request (32 bytes).
template <class Char>
struct CXP_FileRecordT {
    std::uint32_t properties;          // 0: values 4, 8, 16, 32, 64
    std::uint32_t reserved0;           // 4
    const Char* path;                  // 8
    std::int32_t propertyValue;        // 16
    std::int32_t zero;                 // 20
    std::uint64_t reserved1;           // 24
};
using CXP_FileRecord = CXP_FileRecordT<char16_t>;
using CXP_FileRecordA = CXP_FileRecordT<char>;
static_assert(sizeof(CXP_FileRecord) == 32);

// The request handed to InvokeCommand (232 bytes, zero-filled first).
template <class Char>
struct CXP_CommandRequestT {
    std::uint32_t magic;               // 0: 0x1FFF
    std::int32_t commandIndex;         // 4
    std::int32_t fileCount;            // 8
    std::int32_t reserved0;            // 12
    const CXP_FileRecordT<Char>* files;  // 16
    void* hostContext;                 // 24
    void* callbacks[22];               // 32
    std::uint8_t zero[24];             // 208
};
using CXP_CommandRequest = CXP_CommandRequestT<char16_t>;
using CXP_CommandRequestA = CXP_CommandRequestT<char>;
static_assert(sizeof(CXP_CommandRequest) == 232);
static_assert(offsetof(CXP_CommandRequest, callbacks) == 32);
static_assert(offsetof(CXP_CommandRequest, zero) == 208);
inline constexpr std::uint32_t kCommandRequestMagic = 0x1FFF;

// ---- panes ----------------------------------------------------------------------------

struct PXP_PaneInfo {
    std::int32_t m_size;               // 0: the host presets 256
    std::int32_t m_paneId;             // 4
    char16_t m_title[40];              // 8
    char16_t m_description[80];        // 88
    std::int32_t m_value248;           // 248
    std::int32_t m_value252;           // 252
};
static_assert(sizeof(PXP_PaneInfo) == 256);
static_assert(offsetof(PXP_PaneInfo, m_description) == 88);
static_assert(offsetof(PXP_PaneInfo, m_value248) == 248);

struct PXP_PaneInfoA {
    std::int32_t m_size;               // 0
    std::int32_t m_paneId;             // 4
    char m_title[40];                  // 8
    char m_description[80];            // 48
    std::int32_t m_value128;           // 128
    std::int32_t m_value132;           // 132
};
static_assert(sizeof(PXP_PaneInfoA) == 136);

struct PXP_PlugInInfo {
    std::int32_t m_size;               // 0: the host presets 112
    std::int32_t m_value4;             // 4
    std::int32_t m_value8;             // 8
    char16_t m_name[40];               // 12
    std::int32_t m_iconIndex;          // 92
    std::int32_t m_paneCount;          // 96
    std::int32_t m_reserved;           // 100
    PXP_PaneInfo** m_panes;            // 104
};
static_assert(sizeof(PXP_PlugInInfo) == 112);
static_assert(offsetof(PXP_PlugInInfo, m_name) == 12);
static_assert(offsetof(PXP_PlugInInfo, m_iconIndex) == 92);
static_assert(offsetof(PXP_PlugInInfo, m_panes) == 104);

struct PXP_PlugInInfoA {
    std::int32_t m_size;               // 0
    std::int32_t m_value4;             // 4
    std::int32_t m_value8;             // 8
    char m_name[40];                   // 12
    std::int32_t m_iconIndex;          // 52
    std::int32_t m_paneCount;          // 56
    std::int32_t m_reserved;           // 60
    PXP_PaneInfoA** m_panes;           // 64
};
static_assert(sizeof(PXP_PlugInInfoA) == 72);
static_assert(offsetof(PXP_PlugInInfoA, m_panes) == 64);

// The record handed to StartPane (200 bytes).
struct PXP_StartPaneInfo {
    std::int32_t zero0;                // 0
    std::uint32_t magic;               // 4: 0x1FFF
    std::int32_t paneId;               // 8
    std::int32_t zero12;               // 12
    PlugInWindow parent;               // 16
    std::uint32_t message;             // 24: the registered message the host talks through
    std::int32_t zero28;               // 28
    PlugInWindow pane;                 // 32: out, the pane window the plug-in made
    void* callbacks[14];               // 40
    std::uint8_t zero[48];             // 152
};
static_assert(sizeof(PXP_StartPaneInfo) == 200);
static_assert(offsetof(PXP_StartPaneInfo, pane) == 32);
static_assert(offsetof(PXP_StartPaneInfo, callbacks) == 40);
static_assert(offsetof(PXP_StartPaneInfo, zero) == 152);

extern "C" {
using PfnInvokeCommandW = std::int32_t (*)(const CXP_CommandRequest* request, std::uint32_t* result);
using PfnInvokeCommandA = std::int32_t (*)(const CXP_CommandRequestA* request, std::uint32_t* result);
using PfnStartPane = std::int32_t (*)(PXP_StartPaneInfo* info);
using PfnPanePreTranslateMessage = std::int32_t (*)(PlugInWindow pane, void* message);
}

enum class CommandEntry : int { Init, Free, GetPlugInInfo, ShowPlugInDialog, InvokeCommand, Help, ErrorHandler, Count };
inline constexpr EntryNames kCommandEntryNames[] = {
    {"CXP_Init", "CXP_InitW", nullptr, "CX_Init"},
    {nullptr, "CXP_Free", nullptr, "CX_Free"},
    {"CXP_GetPlugInInfo", "CXP_GetPlugInInfoW", nullptr, "CX_GetPlugInInfo"},
    {nullptr, "CXP_ShowPlugInDialog", nullptr, "CX_ShowPlugInDialog"},
    {"CXP_InvokeCommand", "CXP_InvokeCommandW", nullptr, "CX_InvokeCommand"},
    {nullptr, "CXP_Help", nullptr, "CX_Help"},
    {nullptr, "CXP_ErrorHandler", nullptr, "CX_ErrorHandler"},
};
static_assert(std::size(kCommandEntryNames) == static_cast<std::size_t>(CommandEntry::Count));

enum class PaneEntry : int {
    Init, Free, GetPlugInInfo, StartPane, PreTranslateMessage, ShowPlugInDialog, Help, ErrorHandler, Count
};
inline constexpr EntryNames kPaneEntryNames[] = {
    {"PXP_Init", "PXP_InitW", nullptr, "PX_Init"},
    {nullptr, "PXP_Free", nullptr, "PX_Free"},
    {"PXP_GetPlugInInfo", "PXP_GetPlugInInfoW", nullptr, "PX_GetPlugInInfo"},
    {"PXP_StartPane", "PXP_StartPaneW", nullptr, "PX_StartPane"},
    {nullptr, "PXP_PreTranslateMessage", nullptr, "PX_PreTranslateMessage"},
    {nullptr, "PXP_ShowPlugInDialog", nullptr, "PX_ShowPlugInDialog"},
    {nullptr, "PXP_Help", nullptr, "PX_Help"},
    {nullptr, "PXP_ErrorHandler", nullptr, "PX_ErrorHandler"},
};
static_assert(std::size(kPaneEntryNames) == static_cast<std::size_t>(PaneEntry::Count));

}  // namespace apl

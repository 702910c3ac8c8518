// Filter plug-ins (kind "IF"): records, entry points and codes. One name per
// entry, every text UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "platform/plugins/abi/plugin_abi.h"

namespace apl {

struct IFP_SliderParam {
    char16_t label[256];               // 0
    std::int32_t paramId;              // 512
    float minimum;                     // 516
    float maximum;                     // 520
    float defaultValue;                // 524
    std::int32_t value528;             // 528
    std::int32_t notCopied;            // 532
    std::int32_t value536;             // 536
};
static_assert(sizeof(IFP_SliderParam) == 540);
static_assert(offsetof(IFP_SliderParam, paramId) == 512);
static_assert(offsetof(IFP_SliderParam, value536) == 536);

struct IFP_ValueParam {
    char16_t label[256];               // 0
    std::int32_t paramId;              // 512
    float value;                       // 516
};
static_assert(sizeof(IFP_ValueParam) == 520);

struct IFP_TextParam {
    char16_t label[256];               // 0
    std::int32_t paramId;              // 512
    std::int32_t value516;             // 516
    std::int32_t value520;             // 520
    char16_t text[256];                // 524
    std::int32_t value1036;            // 1036
};
static_assert(sizeof(IFP_TextParam) == 1040);
static_assert(offsetof(IFP_TextParam, text) == 524);
static_assert(offsetof(IFP_TextParam, value1036) == 1036);

struct IFP_GroupItem {
    char16_t text[256];                // 0
    std::int32_t value512;             // 512
    std::int32_t value516;             // 516
};
static_assert(sizeof(IFP_GroupItem) == 520);

struct IFP_GroupParam {
    char16_t label[256];               // 0
    std::int32_t value512;             // 512
    std::int32_t value516;             // 516
    std::int32_t itemCount;            // 520
    std::int32_t reserved;             // 524
    IFP_GroupItem* items;              // 528
};
static_assert(sizeof(IFP_GroupParam) == 536);
static_assert(offsetof(IFP_GroupParam, items) == 528);

struct IFP_FilterParams {
    std::int32_t value0;               // 0
    std::int32_t value4;               // 4
    std::int32_t layoutType;           // 8: 1 to 4
    std::int32_t notCopied;            // 12
    std::int32_t sliderCount;          // 16
    IFP_SliderParam* sliders;          // 24
    std::int32_t valueCount;           // 32
    IFP_ValueParam* values;            // 40
    std::int32_t textCount;            // 48
    IFP_TextParam* texts;              // 56
    std::int32_t groupCount;           // 64
    IFP_GroupParam* groups;            // 72
};
static_assert(sizeof(IFP_FilterParams) == 80);
static_assert(offsetof(IFP_FilterParams, sliders) == 24);
static_assert(offsetof(IFP_FilterParams, groups) == 72);

struct IFP_FilterEntry {
    std::int32_t value0;               // 0
    std::int32_t filterId;             // 4
    char16_t name[40];                 // 8
    char16_t menuText[8];              // 88
    std::int32_t menuSwitch;           // 104: 0 menu filter, else run through RunFilter
    std::int32_t iconId;               // 108: 0 none
    IFP_FilterParams params;           // 112
};
static_assert(sizeof(IFP_FilterEntry) == 192);
static_assert(offsetof(IFP_FilterEntry, menuText) == 88);
static_assert(offsetof(IFP_FilterEntry, params) == 112);

struct IFP_PlugInInfo {
    std::int32_t value0;               // 0
    sys::GUID id;                      // 4: recorded actions name the plug-in by it
    std::int32_t value20;              // 20
    char16_t name[40];                 // 24
    std::int32_t iconIndex;            // 104
    std::int32_t filterCount;          // 108
    IFP_FilterEntry* filters;          // 112
};
static_assert(sizeof(IFP_PlugInInfo) == 120);
static_assert(offsetof(IFP_PlugInInfo, name) == 24);
static_assert(offsetof(IFP_PlugInInfo, iconIndex) == 104);
static_assert(offsetof(IFP_PlugInInfo, filters) == 112);

// A bitmap handed to a filter: header, bits and row stride.
struct IFP_ImageDesc {
    const sys::BITMAPINFO* info;       // 0
    std::uint8_t* bits;                // 8
    std::int32_t stride;               // 16
    std::int32_t reserved;             // 20
};
static_assert(sizeof(IFP_ImageDesc) == 24);

struct IFP_ParamValue {
    std::int32_t paramId;              // 0
    std::int32_t length;               // 4: characters of `text`
    const char16_t* text;              // 8: the value written as text
};
static_assert(sizeof(IFP_ParamValue) == 16);

struct IFP_ParamList {
    std::int64_t count;                // 0: the host writes it as a 64-bit value
    IFP_ParamValue* values;            // 8
};
static_assert(sizeof(IFP_ParamList) == 16);

struct IFP_RunOptions {
    std::int32_t values[4];            // 0
    std::uint8_t flag;                 // 16
    std::uint8_t zero[3];              // 17
    std::int32_t values2[4];           // 20
};
static_assert(sizeof(IFP_RunOptions) == 36);

extern "C" {
using PfnFilterGetPlugInInfo = std::int32_t (*)(const IFP_PlugInInfo** info);
using PfnRunFilter = std::int32_t (*)(const IFP_ImageDesc* image, const IFP_RunOptions* options, std::uint32_t filterId,
                                      const IFP_ParamList* values);
using PfnRunMenuFilter = std::int32_t (*)(PlugInWindow owner, const IFP_ImageDesc* image, const IFP_ImageDesc* mask,
                                          std::uint32_t filterId, IFP_ParamList** values);
using PfnRunMenuFilterAction = std::int32_t (*)(const IFP_ImageDesc* image, const IFP_ImageDesc* mask,
                                                std::uint32_t filterId, const IFP_ParamList* values);
using PfnFreeAllocatedParams = std::int32_t (*)(IFP_ParamList* values);
}

enum class FilterEntry : int {
    Init, Free, GetPlugInInfo, ShowPlugInDialog, RunFilter, RunMenuFilter, RunMenuFilterAction,
    FreeAllocatedParams, Help, ErrorHandler, Count
};
inline constexpr EntryNames kFilterEntryNames[] = {
    {nullptr, "IF_Init", nullptr, nullptr},
    {nullptr, "IF_Free", nullptr, nullptr},
    {nullptr, "IF_GetPlugInInfo", nullptr, nullptr},
    {nullptr, "IF_ShowPlugInDialog", nullptr, nullptr},
    {nullptr, "IF_RunFilter", nullptr, nullptr},
    {nullptr, "IF_RunMenuFilter", nullptr, nullptr},
    {nullptr, "IF_RunMenuFilterAction", nullptr, nullptr},
    {nullptr, "IF_FreeAllocatedParams", nullptr, nullptr},
    {nullptr, "IF_Help", nullptr, nullptr},
    {nullptr, "IF_ErrorHandler", nullptr, nullptr},
};
static_assert(std::size(kFilterEntryNames) == static_cast<std::size_t>(FilterEntry::Count));

}  // namespace apl

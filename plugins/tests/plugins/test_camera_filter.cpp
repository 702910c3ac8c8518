// Small camera and filter plug-ins for the host's tests.
//   TEST_CAMERA  a camera plug-in with two cameras ("Alpha 1", "Beta 2");
//                its settings dialog records the camera argument in
//                $TOLVEX_TEST_CAMERA_LOG. TEST_WIDE_INIT_ONLY leaves out
//                "DCP_Init" (the host then cannot start it).
//   TEST_FILTER  a filter plug-in: filter 1 "Invert" (run with stored
//                values, menu switch 1) inverts the image's colours; filter
//                2 "Tint" (a menu filter, icon 7) hands back the values
//                {10: "0.5", 11: "red"} and adds the first value x 100 to
//                blue when replayed; filter 3 faults. TEST_RUN_ONLY exports
//                IF_RunFilter alone; TEST_MENU_NO_FREE leaves out
//                IF_FreeAllocatedParams and IF_RunFilter.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/plugins/abi/camera_abi.h"
#include "platform/plugins/abi/certificate_abi.h"
#include "platform/plugins/abi/filter_abi.h"
#include "platform/plugins/abi/icon_abi.h"
#include "platform/plugins/abi/version_abi.h"
#include "plugins/tests/plugins/test_plugin_text.h"

using testplug::Narrow;
using testplug::Put;

APL_DEFINE_VERSION_RECORD(1, 0, 0, 0, "QEL Systems", TEST_NAME);
APL_DEFINE_CERTIFICATE_TABLE();

#ifdef TEST_CAMERA
namespace {
apl::DCP_PlugInInfo g_info{};
apl::DCP_CameraInfo g_cameras[2]{};
}  // namespace

#ifndef TEST_WIDE_INIT_ONLY
EXPORT std::int32_t DCP_Init(const apl::HostInfo* host) {
    if (!host) return 1;
#else
EXPORT std::int32_t DCP_InitW(const apl::HostInfo*) {
#endif
    std::snprintf(g_info.m_name, sizeof g_info.m_name, "%s", TEST_NAME);
    std::snprintf(g_cameras[0].m_name, sizeof g_cameras[0].m_name, "Alpha 1");
    std::snprintf(g_cameras[1].m_name, sizeof g_cameras[1].m_name, "Beta 2");
    g_cameras[1].m_value48 = 48;
    g_info.m_iconIndex = 0;
    g_info.m_cameraCount = 2;
    g_info.m_cameras = g_cameras;
    return 0;
}
EXPORT std::int32_t DCP_GetPlugInInfo(const apl::DCP_PlugInInfo** i) { *i = &g_info; return 0; }
EXPORT std::int32_t DCP_ShowPlugInDialog(apl::PlugInWindow, std::int32_t camera) {
    if (const char* log = std::getenv("TOLVEX_TEST_CAMERA_LOG"))
        if (FILE* f = std::fopen(log, "w")) {
            std::fprintf(f, "%d", camera);
            std::fclose(f);
        }
    return 0;
}
EXPORT std::int32_t DCP_Connect() { return 0; }
EXPORT std::int32_t DCP_Disconnect() { return 0; }
EXPORT std::int32_t DCP_GetDirInfo() { return 0; }
EXPORT std::int32_t DCP_FreeDirInfo() { return 0; }
EXPORT std::int32_t DCP_FreeFileInfo() { return 0; }
EXPORT std::int32_t DCP_GetFileInfo() { return 0; }
EXPORT std::int32_t DCP_GetFile() { return 0; }
#endif

#ifdef TEST_FILTER
namespace {

apl::IFP_PlugInInfo g_info{};
apl::IFP_FilterEntry g_filters[3]{};
apl::IFP_SliderParam g_slider{};
#ifndef TEST_RUN_ONLY
apl::IFP_ParamValue g_values[2];
apl::IFP_ParamList g_list{};
#endif


// A 1 x 1 red PNG as icon 7.
struct IconSection {
    apl::IconRecordHeader header;
    unsigned char png[70];
};
extern "C" __attribute__((section(".qel_icons"), used, aligned(4))) const IconSection g_icon = {
    {{'Q', 'I', 'C', 'N'}, 7, 70},
    {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
     0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
     0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
     0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82}};

void ForEachPixel(const apl::IFP_ImageDesc* image, void (*fn)(std::uint8_t* bgr, const apl::IFP_ParamList*),
                  const apl::IFP_ParamList* values) {
    const auto& h = image->info->bmiHeader;
    const int bytes = h.biBitCount / 8;
    for (int y = 0; y < std::abs(h.biHeight); ++y)
        for (int x = 0; x < h.biWidth; ++x) fn(image->bits + static_cast<std::size_t>(y) * image->stride + x * bytes, values);
}

std::int32_t Run(const apl::IFP_ImageDesc* image, std::uint32_t id, const apl::IFP_ParamList* values) {
    if (!image || !image->info || image->info->bmiHeader.biBitCount < 24) return -2;
    if (id == 3) {
        volatile int* p = nullptr;
        *p = 1;
    }
    if (id == 1) {
        ForEachPixel(image, [](std::uint8_t* p, const apl::IFP_ParamList*) {
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(255 - p[c]);
        }, values);
        return 0;
    }
    if (id == 2) {
        ForEachPixel(image, [](std::uint8_t* p, const apl::IFP_ParamList* v) {
            const double amount = v && v->count > 0 ? std::atof(std::string(v->values[0].text, v->values[0].text + v->values[0].length).c_str()) : 0;
            p[0] = static_cast<std::uint8_t>(std::min(255.0, p[0] + amount * 100));
        }, values);
        return 0;
    }
    return -1;
}

}  // namespace

EXPORT std::int32_t IF_Init(const apl::HostInfo*) {
    g_info.id = sys::GUID{0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    Put(g_info.name, TEST_NAME);
    Put(g_filters[0].name, "Invert");
    Put(g_filters[0].menuText, "Invert");
    g_filters[0].filterId = 1;
    g_filters[0].menuSwitch = 1;
    Put(g_filters[1].name, "Tint");
    Put(g_filters[1].menuText, "Tint");
    g_filters[1].filterId = 2;
    g_filters[1].iconId = 7;
    std::string label(300, 'L');
    Put(g_slider.label, label.c_str());
    g_slider.paramId = 10;
    g_slider.maximum = 1.0f;
    g_slider.defaultValue = 0.5f;
    g_filters[1].params.sliderCount = 1;
    g_filters[1].params.sliders = &g_slider;
    g_filters[1].params.layoutType = 2;
    Put(g_filters[2].name, "Crash");
    g_filters[2].filterId = 3;
    g_filters[2].menuSwitch = 1;
    g_info.filterCount = 3;
    g_info.filters = g_filters;
    return 0;
}
EXPORT std::int32_t IF_GetPlugInInfo(const apl::IFP_PlugInInfo** i) { *i = &g_info; return 0; }
#ifndef TEST_MENU_NO_FREE
EXPORT std::int32_t IF_RunFilter(const apl::IFP_ImageDesc* image, const apl::IFP_RunOptions*, std::uint32_t id,
                                 const apl::IFP_ParamList* values) {
    return Run(image, id, values);
}
#endif
#ifndef TEST_RUN_ONLY
EXPORT std::int32_t IF_RunMenuFilter(apl::PlugInWindow, const apl::IFP_ImageDesc* image, const apl::IFP_ImageDesc*,
                                     std::uint32_t id, apl::IFP_ParamList** values) {
    if (id != 2 || !values) return -1;
    g_values[0] = apl::IFP_ParamValue{10, 3, u"0.5"};
    g_values[1] = apl::IFP_ParamValue{11, 3, u"red"};
    g_list = apl::IFP_ParamList{2, g_values};
    *values = &g_list;
    return Run(image, id, &g_list);
}
EXPORT std::int32_t IF_RunMenuFilterAction(const apl::IFP_ImageDesc* image, const apl::IFP_ImageDesc*, std::uint32_t id,
                                           const apl::IFP_ParamList* values) {
    return Run(image, id, values);
}
#ifndef TEST_MENU_NO_FREE
EXPORT std::int32_t IF_FreeAllocatedParams(apl::IFP_ParamList* values) {
    if (values == &g_list) g_list = apl::IFP_ParamList{};
    return 0;
}
#endif
#endif
#endif

// Small command and pane plug-ins for the host's tests.
//   TEST_COMMAND  a command plug-in (TEST_FORM_NARROW_INVOKE: a narrow
//                 InvokeCommand beside wide Init and GetPlugInInfo;
//                 TEST_FORM_UNPREFIXED: CX_ names only). Two commands, the
//                 second with a 45-character narrow name. InvokeCommand
//                 writes the paths it received into $TOLVEX_TEST_COMMAND_LOG
//                 (one a line), answers result bits 7, and faults for a
//                 command index of 9.
//   TEST_PANE     a pane plug-in with one pane; StartPane hands back the
//                 parent window as the pane window, or fails with -3 when
//                 the pane id is 99; PreTranslateMessage answers 1.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/plugins/abi/certificate_abi.h"
#include "platform/plugins/abi/command_abi.h"
#include "platform/plugins/abi/version_abi.h"
#include "plugins/tests/plugins/test_plugin_text.h"

using testplug::Narrow;
using testplug::Put;

APL_DEFINE_VERSION_RECORD(1, 0, 0, 0, "QEL Systems", TEST_NAME);
APL_DEFINE_CERTIFICATE_TABLE();

#ifdef TEST_COMMAND
namespace {

apl::PlugInInfo g_info{};
apl::CXP_CommandInfo g_commands[2]{};

void Fill() {
    Put(g_info.m_name, TEST_NAME);
    Put(g_commands[0].m_name, "Count files");
    g_commands[0].m_commandFlags = 16;
    Put(g_commands[1].m_name, "A command with a long name of forty-five char");
    g_info.m_formatCount = 2;
    g_info.m_formats = g_commands;
}

template <class Request>
std::int32_t Invoke(const Request* r, std::uint32_t* result) {
    if (!r || r->magic != apl::kCommandRequestMagic) return -3;
    if (r->commandIndex == 9) {
        volatile int* p = nullptr;
        *p = 1;
    }
    if (const char* log = std::getenv("TOLVEX_TEST_COMMAND_LOG")) {
        if (FILE* f = std::fopen(log, "w")) {
            for (int i = 0; i < r->fileCount; ++i) std::fprintf(f, "%s\n", Narrow(r->files[i].path).c_str());
            std::fclose(f);
        }
    }
    *result = 7;
    return 0;
}

}  // namespace

#ifdef TEST_FORM_UNPREFIXED
EXPORT std::int32_t CX_Init(const apl::HostInfo*) { Fill(); return 0; }
EXPORT std::int32_t CX_GetPlugInInfo(const apl::PlugInInfo** i) { *i = &g_info; return 0; }
EXPORT std::int32_t CX_InvokeCommand(const apl::CXP_CommandRequest* r, std::uint32_t* b) { return Invoke(r, b); }
#else
EXPORT std::int32_t CXP_InitW(const apl::HostInfo*) { Fill(); return 0; }
EXPORT std::int32_t CXP_GetPlugInInfoW(const apl::PlugInInfo** i) { *i = &g_info; return 0; }
EXPORT std::int32_t CXP_InvokeCommand(const apl::CXP_CommandRequestA* r, std::uint32_t* b) { return Invoke(r, b); }
EXPORT std::int32_t CXP_ShowPlugInDialog(apl::PlugInWindow) { return 0; }
#endif
#endif

#ifdef TEST_PANE
namespace {

apl::PXP_PlugInInfoA g_info{};
apl::PXP_PaneInfoA g_pane{};
apl::PXP_PaneInfoA* g_panes[1] = {&g_pane};

}  // namespace

EXPORT std::int32_t PXP_Init(const apl::HostInfoA*) {
    std::snprintf(g_info.m_name, sizeof g_info.m_name, "%s", TEST_NAME);
    g_pane.m_paneId = 5;
    std::snprintf(g_pane.m_title, sizeof g_pane.m_title, "Test pane");
    std::snprintf(g_pane.m_description, sizeof g_pane.m_description, "A pane of the tests");
    g_pane.m_value128 = 128;
    g_info.m_paneCount = 1;
    g_info.m_panes = g_panes;
    return 0;
}
EXPORT std::int32_t PXP_GetPlugInInfo(const apl::PXP_PlugInInfoA** i) { *i = &g_info; return 0; }
EXPORT std::int32_t PXP_StartPane(apl::PXP_StartPaneInfo* info) {
    if (!info || info->paneId == 99) return -3;
    info->pane = info->parent;
    return 0;
}
EXPORT std::int32_t PXP_PreTranslateMessage(apl::PlugInWindow, void*) { return 1; }
#endif

// The entry points every decoder plug-in exports, in the wide ("IDP_...") and
// unprefixed ("ID_...") spellings. Compiled into each plug-in, which defines
// aplk::kThisPlugin; a plug-in with more entry points adds them beside it.
#include "platform/plugins/abi/certificate_abi.h"
#include "platform/plugins/abi/decoder_abi.h"
#include "platform/plugins/common/plugin_glue.h"

#define APL_EXPORT extern "C" __attribute__((visibility("default")))
using aplk::kThisPlugin;

// Every plug-in file carries a certificate table the build seals.
APL_DEFINE_CERTIFICATE_TABLE();

APL_EXPORT std::int32_t IDP_InitW(const apl::HostInfo* host) { return aplk::GlueInit(host); }
APL_EXPORT std::int32_t ID_Init(const apl::HostInfo* host) { return aplk::GlueInit(host); }
APL_EXPORT std::int32_t IDP_Free() { return 0; }
APL_EXPORT std::int32_t ID_Free() { return 0; }
APL_EXPORT std::int32_t IDP_GetPlugInInfoW(const apl::PlugInInfo** info) { return aplk::GlueGetPlugInInfo(kThisPlugin, info); }
APL_EXPORT std::int32_t ID_GetPlugInInfo(const apl::PlugInInfo** info) { return aplk::GlueGetPlugInInfo(kThisPlugin, info); }
APL_EXPORT std::int32_t IDP_GetErrorW(std::int32_t code, char16_t* text, std::int32_t cap) { return aplk::GlueGetError(code, text, cap); }
APL_EXPORT std::int32_t ID_GetError(std::int32_t code, char16_t* text, std::int32_t cap) { return aplk::GlueGetError(code, text, cap); }
APL_EXPORT std::int32_t IDP_OpenImageW(const apl::ImageSourceDesc* s, apl::ImageHandle* h) { return aplk::GlueOpenImage(kThisPlugin, s, h); }
APL_EXPORT std::int32_t ID_OpenImage(const apl::ImageSourceDesc* s, apl::ImageHandle* h) { return aplk::GlueOpenImage(kThisPlugin, s, h); }
APL_EXPORT std::int32_t IDP_CloseImage(apl::ImageHandle h) { return aplk::GlueCloseImage(h); }
APL_EXPORT std::int32_t ID_CloseImage(apl::ImageHandle h) { return aplk::GlueCloseImage(h); }
APL_EXPORT std::int32_t IDP_GetImageInfo(apl::ImageHandle h, apl::ImageInfo* i) { return aplk::GlueGetImageInfo(h, i); }
APL_EXPORT std::int32_t ID_GetImageInfo(apl::ImageHandle h, apl::ImageInfo* i) { return aplk::GlueGetImageInfo(h, i); }
APL_EXPORT std::int32_t IDP_GetPageInfoW(apl::ImageHandle h, std::int32_t p, apl::PageInfo* i) { return aplk::GlueGetPageInfo(h, p, i); }
APL_EXPORT std::int32_t ID_GetPageInfo(apl::ImageHandle h, std::int32_t p, apl::PageInfo* i) { return aplk::GlueGetPageInfo(h, p, i); }
APL_EXPORT std::int32_t IDP_IsAutoRotated(apl::ImageHandle h) { return aplk::GlueIsAutoRotated(h); }
APL_EXPORT std::int32_t ID_IsAutoRotated(apl::ImageHandle h) { return aplk::GlueIsAutoRotated(h); }
APL_EXPORT std::int32_t IDP_PageDecode(apl::ImageHandle h, const apl::DecodeRequest* q, apl::DecodeResult* r) { return aplk::GluePageDecode(h, q, r); }
APL_EXPORT std::int32_t ID_PageDecode(apl::ImageHandle h, const apl::DecodeRequest* q, apl::DecodeResult* r) { return aplk::GluePageDecode(h, q, r); }

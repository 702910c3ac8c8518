// IDE_QELStd.apl: the standard decoder (JPEG, PNG, TIFF, GIF, BMP, WebP, HEIF/AVIF).
#include "platform/plugins/abi/decoder_abi.h"
#include "platform/plugins/abi/version_abi.h"
#include "platform/plugins/common/jpeg_codec.h"
#include "platform/plugins/common/plugin_glue.h"
#include "platform/plugins/qelstd/codecs.h"

namespace {

using aplk::FormatDesc;

constexpr FormatDesc kFormats[] = {
    {0, "JPG", "JPEG image", "jpg", "jpg;jpeg;jpe;jfif", "jpg", 0x00C08040},
    {0, "PNG", "Portable Network Graphics", "png", "png", "png", 0x0040A0E0},
    {0, "TIFF", "Tagged Image File Format", "tif", "tif;tiff", "tif", 0x00A06040},
    {0, "GIF", "Graphics Interchange Format", "gif", "gif", "gif", 0x0040C0C0},
    {0, "BMP", "Windows bitmap", "bmp", "bmp;dib", "bmp", 0x00808080},
    {0, "WEBP", "WebP image", "webp", "webp", "webp", 0x00C040C0},
    {0, "HEIF", "High Efficiency Image File", "heic", "heic;heif;hif", "heic", 0x004080C0},
    {0, "AVIF", "AV1 Image File", "avif", "avif", "avif", 0x0080C040},
};

// Cheapest signature tests first.
constexpr aplk::CodecProbe kProbes[] = {aplk::ProbeJpeg, aplk::ProbePng, aplk::ProbeGif,  aplk::ProbeBmp,
                                        aplk::ProbeWebp, aplk::ProbeTiff, aplk::ProbeHeif};

const aplk::PluginDesc kPlugin = {"QEL Standard Decoder", kFormats, static_cast<int>(std::size(kFormats)), kProbes,
                                  static_cast<int>(std::size(kProbes))};

}  // namespace

APL_DEFINE_VERSION_RECORD(APL_VERSION_MAJOR, APL_VERSION_MINOR, APL_VERSION_BUILD, APL_VERSION_REVISION, "QEL Systems",
                          "QEL Standard Decoder");

#define APL_EXPORT extern "C" __attribute__((visibility("default")))

APL_EXPORT std::int32_t IDP_InitW(const apl::HostInfo* host) { return aplk::GlueInit(host); }
APL_EXPORT std::int32_t ID_Init(const apl::HostInfo* host) { return aplk::GlueInit(host); }
APL_EXPORT std::int32_t IDP_Free() { return 0; }
APL_EXPORT std::int32_t ID_Free() { return 0; }
APL_EXPORT std::int32_t IDP_GetPlugInInfoW(const apl::PlugInInfo** info) { return aplk::GlueGetPlugInInfo(kPlugin, info); }
APL_EXPORT std::int32_t ID_GetPlugInInfo(const apl::PlugInInfo** info) { return aplk::GlueGetPlugInInfo(kPlugin, info); }
APL_EXPORT std::int32_t IDP_GetErrorW(std::int32_t code, char16_t* text, std::int32_t cap) { return aplk::GlueGetError(code, text, cap); }
APL_EXPORT std::int32_t ID_GetError(std::int32_t code, char16_t* text, std::int32_t cap) { return aplk::GlueGetError(code, text, cap); }
APL_EXPORT std::int32_t IDP_OpenImageW(const apl::ImageSourceDesc* s, apl::ImageHandle* h) { return aplk::GlueOpenImage(kPlugin, s, h); }
APL_EXPORT std::int32_t ID_OpenImage(const apl::ImageSourceDesc* s, apl::ImageHandle* h) { return aplk::GlueOpenImage(kPlugin, s, h); }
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
APL_EXPORT std::int32_t IDP_PageDecodeStart(apl::ImageHandle h, const apl::DecodeRequest* q, apl::DecodeInfo* i) { return aplk::GluePageDecodeStart(h, q, i); }
APL_EXPORT std::int32_t ID_PageDecodeStart(apl::ImageHandle h, const apl::DecodeRequest* q, apl::DecodeInfo* i) { return aplk::GluePageDecodeStart(h, q, i); }
APL_EXPORT std::int32_t IDP_PageDecodeStep(apl::ImageHandle h, apl::DecodeStep* s) { return aplk::GluePageDecodeStep(h, s); }
APL_EXPORT std::int32_t ID_PageDecodeStep(apl::ImageHandle h, apl::DecodeStep* s) { return aplk::GluePageDecodeStep(h, s); }
APL_EXPORT std::int32_t IDP_PageDecodeStop(apl::ImageHandle h) { return aplk::GluePageDecodeStop(h); }
APL_EXPORT std::int32_t ID_PageDecodeStop(apl::ImageHandle h) { return aplk::GluePageDecodeStop(h); }
APL_EXPORT std::int32_t IDP_GetColorProfileW(apl::ImageHandle h, const apl::ColorProfileRequest* r) { return aplk::GlueGetColorProfile(h, r); }
APL_EXPORT std::int32_t ID_GetColorProfile(apl::ImageHandle h, const apl::ColorProfileRequest* r) { return aplk::GlueGetColorProfile(h, r); }

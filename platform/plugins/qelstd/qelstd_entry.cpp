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

}  // namespace

const aplk::PluginDesc aplk::kThisPlugin = {"QEL Standard Decoder", kFormats, static_cast<int>(std::size(kFormats)),
                                            kProbes, static_cast<int>(std::size(kProbes))};

APL_DEFINE_VERSION_RECORD(APL_VERSION_MAJOR, APL_VERSION_MINOR, APL_VERSION_BUILD, APL_VERSION_REVISION, "QEL Systems",
                          "QEL Standard Decoder");

// The entry points of the progressive decoder and colour profiles; the
// common ones are in common/decoder_entry_points.cpp.
#define APL_EXPORT extern "C" __attribute__((visibility("default")))

APL_EXPORT std::int32_t IDP_PageDecodeStart(apl::ImageHandle h, const apl::DecodeRequest* q, apl::DecodeInfo* i) { return aplk::GluePageDecodeStart(h, q, i); }
APL_EXPORT std::int32_t ID_PageDecodeStart(apl::ImageHandle h, const apl::DecodeRequest* q, apl::DecodeInfo* i) { return aplk::GluePageDecodeStart(h, q, i); }
APL_EXPORT std::int32_t IDP_PageDecodeStep(apl::ImageHandle h, apl::DecodeStep* s) { return aplk::GluePageDecodeStep(h, s); }
APL_EXPORT std::int32_t ID_PageDecodeStep(apl::ImageHandle h, apl::DecodeStep* s) { return aplk::GluePageDecodeStep(h, s); }
APL_EXPORT std::int32_t IDP_PageDecodeStop(apl::ImageHandle h) { return aplk::GluePageDecodeStop(h); }
APL_EXPORT std::int32_t ID_PageDecodeStop(apl::ImageHandle h) { return aplk::GluePageDecodeStop(h); }
APL_EXPORT std::int32_t IDP_GetColorProfileW(apl::ImageHandle h, const apl::ColorProfileRequest* r) { return aplk::GlueGetColorProfile(h, r); }
APL_EXPORT std::int32_t ID_GetColorProfile(apl::ImageHandle h, const apl::ColorProfileRequest* r) { return aplk::GlueGetColorProfile(h, r); }

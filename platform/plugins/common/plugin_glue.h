// The entry-point bodies our decoder plug-ins share. Every plug-in built with
// tolvex_add_plugin exports the common wide and unprefixed entry points from
// common/decoder_entry_points.cpp, which calls these with the plug-in's own
// PluginDesc, kThisPlugin.
#pragma once

#include "platform/plugins/abi/decoder_abi.h"
#include "platform/plugins/common/codec.h"

namespace aplk {

// The formats and probes of the plug-in being built: each plug-in defines it.
extern const PluginDesc kThisPlugin;

std::int32_t GlueInit(const apl::HostInfo* host);
std::int32_t GlueGetPlugInInfo(const PluginDesc& desc, const apl::PlugInInfo** info);
std::int32_t GlueGetError(std::int32_t code, char16_t* text, std::int32_t capacity);
std::int32_t GlueOpenImage(const PluginDesc& desc, const apl::ImageSourceDesc* source, apl::ImageHandle* image);
std::int32_t GlueCloseImage(apl::ImageHandle image);
std::int32_t GlueGetImageInfo(apl::ImageHandle image, apl::ImageInfo* info);
std::int32_t GlueGetPageInfo(apl::ImageHandle image, std::int32_t page, apl::PageInfo* info);
std::int32_t GlueIsAutoRotated(apl::ImageHandle image);
std::int32_t GluePageDecode(apl::ImageHandle image, const apl::DecodeRequest* request, apl::DecodeResult* result);
std::int32_t GluePageDecodeStart(apl::ImageHandle image, const apl::DecodeRequest* request, apl::DecodeInfo* info);
std::int32_t GluePageDecodeStep(apl::ImageHandle image, apl::DecodeStep* step);
std::int32_t GluePageDecodeStop(apl::ImageHandle image);
std::int32_t GlueGetColorProfile(apl::ImageHandle image, const apl::ColorProfileRequest* request);

// The text of one of our codes, in English.
const char* ErrorText(std::int32_t code);

// Reads the whole source: asks the source for all its bytes and returns how
// many are valid (fewer when the source ends early).
std::size_t SourceBytes(const apl::ImageSourceDesc& source);

}  // namespace aplk

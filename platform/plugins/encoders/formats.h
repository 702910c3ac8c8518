// The formats the standard encoder writes, with what each accepts: pixel
// formats, metadata kinds, and its parameter block (default values and the
// fields the settings dialog shows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/plugins/abi/encoder_abi.h"
#include "platform/system/guid.h"

namespace aple {

enum class Kind { Jpeg, Png, Tiff, Gif, Bmp, Webp, Heif, Avif };

// One field of a parameter block as the settings dialog shows it.
struct ParamField {
    enum Type { Slider, Choice, Check } type;
    const char* label;
    std::size_t offset;          // of the int32 in the block
    int minimum, maximum;        // sliders
    const char* const* choices;  // choices, ended by null
};

struct FormatSpec {
    Kind kind;
    const char* id;
    const char* description;
    const char* shortName;
    const char* extension;
    std::uint32_t flags;                     // apl::kEncoderHasOptions, apl::kEncoderMultiPage
    std::vector<std::int32_t> pixelFormats;  // in order of preference
    std::vector<sys::GUID> kinds;            // metadata kinds written into the file
    std::size_t paramsSize;                  // 0: no parameter block
    std::vector<ParamField> fields;
};

const std::vector<FormatSpec>& Formats();
const FormatSpec* FindFormat(std::uint32_t formatId);
// The default block of the format into `out` (paramsSize bytes).
void DefaultParams(const FormatSpec& spec, void* out);
// The caller's block when it has the format's size, else the defaults.
std::vector<std::uint8_t> EffectiveParams(const FormatSpec& spec, const void* params, int* error);

// Shows the settings of `spec` over `owner`; true (and `params` changed,
// its remember flag set) when the user confirmed.
bool ShowParamsDialog(const FormatSpec& spec, void* params, void* owner);

}  // namespace aple

// Plug-in result codes told in words, per kind: the plug-in's own text of
// its codes (below -999) where the kind asks for it, else a string of the
// resource library chosen by the code.
#pragma once

#include <cstdint>
#include <string>

class PlugIn;

// 0 when `out` was filled (at most `capacity` - 1 characters), else the
// member's failure value (-10 archives, -3 commands, -1 decoders and encoders).
int GetArchiveResultText(PlugIn* plugIn, std::int32_t code, std::u16string* out, int capacity);
int GetCommandResultText(PlugIn* plugIn, std::int32_t code, std::u16string* out, int capacity);
int GetDecoderResultText(PlugIn* plugIn, std::int32_t code, std::u16string* out, int capacity);
int GetEncoderResultText(PlugIn* plugIn, std::int32_t code, std::u16string* out, int capacity);

#include "plugins/plugin_result_texts.h"

#include <vector>

#include "platform/system/text.h"
#include "plugins/am_plug_in.h"
#include "plugins/id_plug_in.h"
#include "plugins/ie_plug_in.h"
#include "plugins/plugin_strings.h"

namespace {

enum class Kind { Archives, Commands, Decoders, Encoders };

// String ids by code 0, -1, ..., -13; 6743 for every other code.
constexpr unsigned kIds[4][14] = {
    {6742, 6748, 6749, 6747, 6754, 6745, 6755, 6746, 6756, 6757, 6743, 6758, 6743, 6743},
    {6742, 6743, 6744, 6745, 6746, 6759, 6757, 6743, 6743, 6743, 6743, 6743, 6743, 6743},
    {6742, 6743, 6744, 6745, 6746, 6747, 6748, 6749, 6750, 6751, 6752, 6757, 6743, 6743},
    {6742, 6743, 6744, 6745, 6746, 6761, 6750, 6757, 6762, 6763, 6748, 6764, 6743, 6765},
};

unsigned StringId(Kind kind, std::int32_t code) {
    return code <= 0 && code >= -13 ? kIds[static_cast<int>(kind)][-code] : 6743u;
}

// The plug-in's own text of a code into a buffer of `size` characters.
bool AskPlugIn(PlugIn* plugIn, std::int32_t code, int size, std::u16string* text) {
    if (!plugIn || size <= 0) return false;
    std::vector<char16_t> buffer(static_cast<std::size_t>(size) + 1, u'\0');
    std::int32_t r = -1;
    if (auto* d = dynamic_cast<ID_PlugIn*>(plugIn)) r = d->GetErrorText(code, buffer.data(), size);
    else if (auto* t = dynamic_cast<TablePlugIn*>(plugIn)) r = t->GetErrorText(code, buffer.data(), size);
    if (r != 0) return false;
    buffer.back() = u'\0';
    *text = buffer.data();
    return true;
}

int Text(Kind kind, PlugIn* plugIn, std::int32_t code, std::u16string* out, int capacity, int failure) {
    if (!out || capacity <= 0) return failure;
    if (code < -999 && plugIn && kind != Kind::Commands) {
        std::u16string own;
        // Decoders are asked into one character more and cut by one fewer.
        const int size = kind == Kind::Decoders ? capacity + 1 : capacity;
        if (AskPlugIn(plugIn, code, size, &own)) {
            *out = sys::TruncateUtf16(own, static_cast<std::size_t>(capacity - 1));
            return 0;
        }
    }
    const unsigned id = StringId(kind, code);
    if (!HasPlugInString(id)) return failure;
    *out = sys::TruncateUtf16(sys::Utf8ToUtf16(PlugInString(id)), static_cast<std::size_t>(capacity - 1));
    return 0;
}

}  // namespace

int GetArchiveResultText(PlugIn* p, std::int32_t code, std::u16string* out, int capacity) {
    return Text(Kind::Archives, p, code, out, capacity, -10);
}
int GetCommandResultText(PlugIn* p, std::int32_t code, std::u16string* out, int capacity) {
    return Text(Kind::Commands, p, code, out, capacity, -3);
}
int GetDecoderResultText(PlugIn* p, std::int32_t code, std::u16string* out, int capacity) {
    return Text(Kind::Decoders, p, code, out, capacity, -1);
}
int GetEncoderResultText(PlugIn* p, std::int32_t code, std::u16string* out, int capacity) {
    return Text(Kind::Encoders, p, code, out, capacity, -1);
}

// CDevelopCloneHealParams: the clone and heal strokes of the develop
// settings, each an opaque text the heal tool made, with the working state
// the clone-and-heal stage keeps beside them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib_ptr.h"
#include "common/pimage/filters/develop/develop_param_base.h"
#include "platform/system/wintypes.h"

class CDevelopCloneHealParams : public CDevelopParamBase {
public:
    CDevelopCloneHealParams() { CDevelopCloneHealParams::Init(); }
    // Also drops the cached source image and the working values.
    void Init() override;
    // Active flag and the strokes, code unit by code unit; the version and the
    // working state do not count.
    bool Equals(const CDevelopCloneHealParams& other) const;

    std::vector<std::string> Strokes;
    // Working state of the clone-and-heal stage; not in the settings text.
    CDIBPtr SourceImage;
    sys::RECT Rect{0, 0, 0, 0};
    std::int32_t WorkValue1 = 0;
    std::int32_t WorkValue2 = 0;
};

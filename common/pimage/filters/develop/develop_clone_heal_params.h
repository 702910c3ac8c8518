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
    // Also drops the stroke in progress.
    void Init() override;
    // Active flag and the strokes, code unit by code unit; the version and the
    // working state do not count.
    bool Equals(const CDevelopCloneHealParams& other) const;

    std::vector<std::string> Strokes;
    // The stroke being drawn (not in the settings text): its mask at its own
    // resolution (empty when none), its bounding rectangle in display-image
    // pixels, its position and the position it samples from.
    CDIBPtr StrokeImage;
    sys::RECT StrokeRect{0, 0, 0, 0};
    sys::POINT StrokePoint{0, 0};
    sys::POINT SamplePoint{0, 0};
};

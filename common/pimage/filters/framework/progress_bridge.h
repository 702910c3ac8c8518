// Hands a bitmap-style progress call-back to a filter's parameters.
#pragma once

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/framework/filter_params.h"

struct ProgressBridge {
    ProgressProc proc = nullptr;
    void* user = nullptr;

    static int Call(void* self, int done, int total) {
        auto* b = static_cast<ProgressBridge*>(self);
        return b->proc ? b->proc(b->user, static_cast<unsigned>(done < 0 ? 0 : done),
                                 static_cast<unsigned>(total < 0 ? 0 : total))
                       : 1;
    }
    // Puts the bridge into the parameters (it must outlive the filter run).
    void Attach(CFilterParams& params) {
        if (!proc) return;
        params.ProgressCallback = &ProgressBridge::Call;
        params.ProgressUserData = this;
    }
};

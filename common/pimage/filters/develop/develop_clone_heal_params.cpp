#include "common/pimage/filters/develop/develop_clone_heal_params.h"

void CDevelopCloneHealParams::Init() {
    Active = 0;
    Version = kDevelopSettingsVersion;
    Strokes.clear();
    SourceImage.Reset();
    Rect = {0, 0, 0, 0};
    WorkValue1 = WorkValue2 = 0;
}

bool CDevelopCloneHealParams::Equals(const CDevelopCloneHealParams& o) const {
    return Active == o.Active && Strokes == o.Strokes;
}

#include "core/constants/adjustment_layer_types.h"

std::int32_t AdjustmentLayerTypeFromName(std::string_view name) {
    for (const auto& e : kAdjustmentLayerTypes)
        if (e.name == name) return e.id;
    return 0;
}

std::string_view AdjustmentLayerTypeName(std::int32_t id) {
    for (const auto& e : kAdjustmentLayerTypes)
        if (e.id == id) return e.name;
    return {};
}

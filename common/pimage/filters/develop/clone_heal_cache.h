// The clone-and-heal cache: keeps the image after a prefix of the settings'
// clone-and-heal strokes, so that a render applies only the strokes added
// since. The header also gathers every develop settings group.
#pragma once

#include <string>
#include <vector>

#include "common/pimage/bitmap/dib_ptr.h"
#include "common/pimage/filters/develop/develop_clone_heal_params.h"
#include "common/pimage/filters/develop/develop_geometry_params.h"
#include "common/pimage/filters/develop/develop_settings_groups.h"
#include "common/pimage/filters/develop/develop_tone_curve_params.h"
#include "common/pimage/filters/develop/selective_adjustments.h"

// ---- the clone-and-heal cache ----

class CDevelopParams;

class CCloneHealCacheMgr {
public:
    CCloneHealCacheMgr() = default;
    virtual ~CCloneHealCacheMgr() { Clear(); }

    void Clear() {
        m_image.Reset();
        m_strokes.clear();
    }
    void AddStroke(std::string stroke) { m_strokes.push_back(std::move(stroke)); }
    // Entry `index`, or empty outside the list.
    std::string GetStroke(int index) const;
    // Keeps the cache while its strokes are, exactly, the first strokes of
    // the settings' clone-and-heal group; clears it otherwise. Nothing for
    // null settings.
    void Validate(const CDevelopParams* settings);

    CDIBPtr m_image;  // the image after the cached strokes; empty when nothing is cached
    std::vector<std::string> m_strokes;
};

#include "common/pimage/filters/develop/clone_heal_cache.h"

#include "common/pimage/filters/develop/develop_params.h"

// ---- the clone-and-heal cache ----

std::string CCloneHealCacheMgr::GetStroke(int index) const {
    if (index < 0 || size_t(index) >= m_strokes.size()) return {};
    return m_strokes[size_t(index)];
}

void CCloneHealCacheMgr::Validate(const CDevelopParams* settings) {
    if (!settings) return;
    const std::vector<std::string>& wanted = settings->CloneHeal.Strokes;
    if (wanted.size() < m_strokes.size()) {
        Clear();
        return;
    }
    for (size_t i = 0; i < m_strokes.size(); ++i)
        if (m_strokes[i] != wanted[i]) {
            Clear();
            return;
        }
}

// The colour scheme table: 318 numbered colours in a light and a dark
// scheme. The current theme picks the scheme (ApplySchemeMode); painting code
// and the theme defaults read SchemeColor(n) of the current one.
#pragma once

#include "platform/system/wintypes.h"

namespace Theme {

inline constexpr int kSchemeColorCount = 318;
inline constexpr int kLightSchemeMode = 0;
inline constexpr int kDarkSchemeMode = 2;

}  // namespace Theme

struct SystemColorScheme {
    sys::COLORREF colors[Theme::kSchemeColorCount];
};

// Room for four schemes, indexed by the scheme mode; modes 0 (light) and 2
// (dark) are used. All zero until InitSystemColorSchemes.
extern SystemColorScheme g_SystemColorSchemes[4];
// The current scheme mode; 2 before any theme applied its own.
extern int g_SystemColorSchemeMode;

// Fills the light and the dark scheme (three light slots take the system
// colours of that moment). Run once, by the first ApplySchemeMode.
void InitSystemColorSchemes();
// Whether InitSystemColorSchemes has run.
bool SystemColorSchemesInitialized();

// Slot n (0..317) of the current scheme; 0 outside the table.
inline sys::COLORREF SchemeColor(int n) {
    if (n < 0 || n >= Theme::kSchemeColorCount || g_SystemColorSchemeMode < 0 || g_SystemColorSchemeMode > 3) return 0;
    return g_SystemColorSchemes[g_SystemColorSchemeMode].colors[n];
}

namespace Theme {
// Back to the state before start-up (empty table, mode 2): for tests only.
void ResetSchemesForTesting();
}  // namespace Theme

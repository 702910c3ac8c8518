// The build's feature flags: a fixed table of 131 one-byte entries (1 = the
// feature is offered; entry 32, disc burning, only with the burning engine
// installed), and the second table of 11 build switches, only switch 4 on in
// this build. Entries read by the image code: 3 (develop settings are kept on
// images), 9 (colour management is available) and 98 (bitmaps with partial
// alpha are flattened on white before an encoder without alpha; a 32-bit
// clipboard bitmap may stay 32-bit). Switch 5 would force the simple colour
// settings and count soft proofing as off.
#pragma once

inline constexpr int kFeatureFlagCount = 131;

// The entry's value (0 or 1); 0 outside 0..130.
int IsFeatureEnabled(int index);
// The build switch's value (0 outside 0..10).
int IsBuildSwitchSet(int index);

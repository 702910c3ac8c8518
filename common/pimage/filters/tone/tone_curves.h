// The dodge-and-burn tone tables: natural cubic splines through a few
// control points on a 0 .. 256 scale (input, output), sampled into tables of
// `count` entries (256, or 65,536 for 16-bit channels). Entry i is the curve
// at input 256 i / count, scaled by count / 256 and rounded to nearest
// (halves up). Each answers 1, or 0 (the table untouched) for a count below 1.
#pragma once

// Shadows: (0, 0), (64, 64 + strength), (192 - b, 192 - b), (256, 256) with
// b = trunc((100 - range) x 0.92); the identity from input 192 - b upward.
int BuildShadowsToneCurve(int* table, int strength, int range, int count);
// Midtones: (0, 0), (128, 128 + strength), (256, 256).
int BuildMidtonesToneCurve(int* table, int strength, int count);
// Highlights: (0, 0), (64 + b, 64 + b), (192, 192 + strength), (256, 256);
// the identity below input 64 + b.
int BuildHighlightsToneCurve(int* table, int strength, int range, int count);

// The hue / saturation / lightness model of the colour filters, the magic
// wand and the blend modes: lightness (max + min) / (2 full), saturation by
// the two lightness halves, hue in turns by six sectors (red 0 or 1, yellow
// 1/6, green 1/3, cyan 1/2, blue 2/3, magenta 5/6) and -1 for a grey.
#pragma once

// 8-bit channels (0 .. 255).
void RgbToHsl(int red, int green, int blue, float* hue, float* saturation, float* lightness);
// Back to 0 .. 255; a grey (saturation 0 or hue -1) gives the lightness on
// every channel, components are limited to 0 .. 1 before scaling.
void HslToRgb(float hue, float saturation, float lightness, int* red, int* green, int* blue);
// The same for 16-bit channels (0 .. 65535).
void RgbToHsl16(int red, int green, int blue, float* hue, float* saturation, float* lightness);
void HslToRgb16(float hue, float saturation, float lightness, int* red, int* green, int* blue);

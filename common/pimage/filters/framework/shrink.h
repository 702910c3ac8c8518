// Area-averaging shrinkers: every target pixel is the mean of the block of
// source pixels that the run tables give it (source pixels distributed over
// the target pixels without overlap). A direction in which the target is
// larger than the source takes the nearest lower source pixel.
#pragma once

#include "common/pimage/bitmap/dib.h"

// 1- to 32-bit source (palette, 5-5-5, BGR, BGRA) into a 24-bit target.
int ShrinkDIBArea(const CDIBPtr& source, const CDIBPtr& target, int option = 0);
// 64-bit RGBA source into a 24-bit target (the high byte of each mean).
int ShrinkDIBArea64(const CDIBPtr& source, const CDIBPtr& target, int option = 0);
// 8-bit grey source into an 8-bit target.
int ShrinkDIBArea8(const CDIBPtr& source, const CDIBPtr& target, int option = 0);

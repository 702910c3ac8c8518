// Multiscale local min/max filters: one or two smoothed 8-bit maps of an
// image for the local contrast enhancement. Each map is a cascade of
// edge-preserving local filters of growing size over a channel image (the
// luminance, or the per-pixel minimum and maximum of the colour samples on
// two worker threads). Two local filters exist: a multistage median over box
// means (method 0) and a range-weighted mean over box means (methods 1 to 3:
// "Sigma", "GIWO" and "SMCM" weighting). Tuning values come from the
// developer tuning file (sections "LocalLevels", "Sigma", "GIWO", "SMCM").
//
// Every buffer here is an 8-bit image of the source's size with rows of
// LocalFilterStride(width) bytes, rows in the source's memory order.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "common/pimage/bitmap/dib_ptr.h"
#include "common/pimage/filters/framework/filter_params.h"

inline int LocalFilterStride(int width) { return ((width * 8 + 31) / 32) * 4; }

// What the filters read of the source: its size (bit count 8).
struct LocalFilterHeader {
    int Width = 0;
    int Height = 0;
    int BitCount = 8;
};

// Progress of one cascade.
struct LocalFilterProgress {
    std::atomic<int> Cancelled{0};
    void* Event = nullptr;  // auto-reset event the threaded path signals
    std::atomic<double> Fraction{0.0};
    FilterProgressCallback Callback = nullptr;
    void* UserData = nullptr;
    int StepsDone = 0;
    int StepsTotal = 1;
    float RangeStart = 0.0f;
    float RangeEnd = 1.0f;
};

using LocalFilterProgressCall = int (*)(LocalFilterProgress* progress, int row, int rows);
int ReportLocalFilterProgress(LocalFilterProgress* progress, int row, int rows);
int SignalLocalFilterProgress(LocalFilterProgress* progress, int row, int rows);

// r0, then (r + 1) / L while at least M (L, M by method); at most 32.
std::vector<int> LocalFilterRadii(int r0, int method);

bool MultistageMedianLocalFilter(const LocalFilterHeader& header, const std::uint8_t* source,
                                 std::uint8_t* destination, int size, LocalFilterProgressCall progressCall,
                                 LocalFilterProgress* progress);
bool RangeWeightedLocalFilter(const LocalFilterHeader& header, const std::uint8_t* source, std::uint8_t* destination,
                              int size, int method, LocalFilterProgressCall progressCall,
                              LocalFilterProgress* progress);

// The source's luminance as a new buffer; 0 (and no buffer) for bit counts
// other than 16, 24, 32 and 64 or a cancel.
int ConvertToGrey8(const CDIBPtr& source, std::vector<std::uint8_t>& out, LocalFilterProgressCall progressCall,
                   LocalFilterProgress* progress);
// The smallest and largest colour sample of each pixel (24-, 32- and 64-bit
// sources); a null output is not written. 0 once cancelled.
int ExtractChannelMinMax(const CDIBPtr& source, std::uint8_t* minOut, std::uint8_t* maxOut,
                         LocalFilterProgressCall progressCall, LocalFilterProgress* progress);

// out1 and out2: caller buffers; out2 may be null when radius A makes a
// single radius (no second map then). Channel mode for colour sources: 0
// luminance, 1 minimum (out1) and maximum (out2) on two threads, other the
// channel maximum. Returns 1 done, 0 failed or cancelled.
int LocalMinMaxFilter(const CDIBPtr& source, std::uint8_t* out1, std::uint8_t* out2, int radiusA, int radiusB,
                      int channelMode, int method, FilterProgressCallback callback, void* userData, float start,
                      float end);
int LocalMinMaxFilterThreaded(const CDIBPtr& source, std::uint8_t* out1, std::uint8_t* out2, int radiusA,
                              int radiusB, int method, FilterProgressCallback callback, void* userData, float start,
                              float end);

// The tone and colour pass of raw renders: one parallel sweep over the rows
// of a region that turns 16-bit camera channels into developed pixels.
// Per pixel the tone stage applies channel gains and exposure, highlight
// recovery, fill light, the camera matrix with highlight reconstruction,
// local white balance and colour overlay, the response-curve light
// equaliser, the working encoding and the camera curve; the colour stage
// then applies defringe, the light equaliser, the colour processor,
// cross process, split tone, tone curves, contrast and the output
// conversion, with histograms, clipping display and the mask overlay.
//
// The processor hands the pass what it reads of the develop settings and the
// render settings as a ToneColorPassSettings record, and the selective
// adjustments as per-kind lists (masks and values) of the three tuning
// groups.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/pimage/develop/develop_color_state.h"
#include "common/pimage/filters/framework/filter_params.h"

class CAdvancedColorProcessor;
class CAdvancedColorProcessorParams;

// Setting kinds of selective adjustments.
enum SelectiveKind {
    kSelectiveExposure = 1,
    kSelectiveFillLight = 2,
    kSelectiveContrast = 3,
    kSelectiveSaturation = 4,
    kSelectiveClarity = 5,
    kSelectiveVibrance = 10,
    kSelectiveBands = 11,
    kSelectiveCurves = 12,
    kSelectiveWhiteBalance = 13,
    kSelectiveOverlay = 14,
};

// One adjustment as a list carries it: its mask (8-bit, the selective mask
// size) and what its kind needs.
struct SelectiveEntry {
    CDIBPtr mask;
    double value = 0;  // exposure, fill light, contrast, saturation or vibrance
    int index = 0;     // the adjustment's index in its group
    // Kind 11: some band value is not 0.
    bool hasBands = false;
    // Kind 12: the red, green and blue curves (256 levels of 0..255); empty
    // for the identity.
    std::vector<std::array<int, 256>> curves;
    // Kind 13: the adjustment's multipliers (1.0 each when Temp and Tint are
    // 0 or it is not enabled).
    std::array<double, 3> multipliers{1.0, 1.0, 1.0};
    bool hasWhiteBalance = false;
    // Kind 14.
    float overlaySaturation = 0;
    float overlayHue = 0;  // turns, 0..1
};

// The lists of the three tuning groups (brushes, gradients, radial
// gradients), by kind; an empty list is a kind the group does not use.
struct SelectiveLists {
    std::array<std::array<std::vector<SelectiveEntry>, 15>, 3> lists;
    int maskWidth = 0;
    int maskHeight = 0;
    int columnOffset = 0;
    int rowOffset = 0;
    // The brushes group's solo adjustment (its mask), or empty.
    CDIBPtr soloMask;
    bool fastExposure = false;

    bool Uses(int kind) const {
        for (const auto& group : lists)
            if (!group[kind].empty()) return true;
        return false;
    }
    // Mask row (from the top) of an image row and mask column of an image
    // column at a mask scale (full width / mask width), with the offsets.
    int MaskRow(int y, double scale) const;
    int MaskColumn(int x, double scale) const;
    // The mask byte at a mask position (0 outside the mask or without one).
    static int MaskValue(const CDIBPtr& mask, int row, int column);
    // The sum over the three groups of value x mask / 255 of a kind.
    double WeightedSum(int kind, int row, int column) const;
};

struct ToneColorPassSettings {
    // What the colour state reads (exposure, white balance, profile, curves).
    DevelopColorSettings color;
    DevelopRawColorInfo raw;
    // Arguments of the pass.
    int keepChannelValues = 0;
    int noHistogram = 0;
    int fullTone = 1;
    int finalRender = 1;
    int regionOnlySource = 0;
    int fullWidth = 0;
    int fullHeight = 0;
    // Render switches.
    int showClipping = 0;
    int takeHistogram = 0;
    int histogramAfterTone = 0;
    int selectiveEditing = 0;
    double detailScale = 1.0;
    // Exposure group values the colour state does not read.
    int treatment = 0;  // 1: black and white
    int blackLevel = 0;    // 0..255 (pictures only)
    int whiteLevel = 255;  // 0..255 (pictures only)
    int saturation = 0;
    int vibrance = 0;
    // Light equaliser: curves (256 gains each) and the two level images
    // (darkening from the black map, brightening from the white map).
    int needsLightCurve = 0;
    int useResponseCurves = 0;
    std::vector<double> brighteningCurve;
    std::vector<double> darkeningCurve;
    CDIBPtr darkeningLevels;
    CDIBPtr brighteningLevels;
    // Defringe.
    int defringeStrength = 0;
    int defringeRadius = 0;
    int defringeColor = 50;
    CDIBPtr defringeMask;
    // Colour processor (prepared by the processor), or null.
    const CAdvancedColorProcessor* colorProcessor = nullptr;
    const CAdvancedColorProcessorParams* colorProcessorParams = nullptr;
    // Cross process and split tone.
    int crossProcessActive = 0;
    double crossProcessStrength = 0;
    int splitToneActive = 0;
    int shadowsHue = 0, shadowsSaturation = 0, highlightsHue = 0, highlightsSaturation = 0, balance = 0;
    // The tone-curve table of the ToneCurves group (3 x 65,536), or null.
    const std::uint16_t* toneCurveTable = nullptr;
    // Effects that run after the pass.
    int clarity = 0;
    int softFocus = 0;
    int postCropVignette = 0;
    // Mask overlay image (8-bit, mask size) and colour, or empty.
    CDIBPtr maskOverlay;
    std::array<int, 3> maskOverlayColor{65535, 0, 0};
    // Where to write (a destination of the region's size), progress.
    CDIBPtr destination;
    FilterProgressCallback progressCallback = nullptr;
    void* progressUserData = nullptr;
    double progressStart = 0.0;
    double progressEnd = 1.0;
};

// What a pass measured: the first (before tone curves and contrast) and
// final histograms (red, green, blue, luminance; 256 bins each), the
// number of samples and the fractions of samples in the top and bottom bins
// of the final histogram.
struct ToneColorPassHistograms {
    std::array<std::array<std::int64_t, 256>, 4> first{};
    std::array<std::array<std::int64_t, 256>, 4> final{};
    std::int64_t samples = 0;
    double clippedHigh = 0;
    double clippedLow = 0;
    bool taken = false;
};

// The colour-processor step of both sweeps at one pixel: with local
// saturation, vibrance or bands under the pixel, the per-pixel path with
// those values; else the colour cube (slider and black-and-white modes) or
// the curves with the global saturation. `bandLists` is the caller's scratch
// of three lists.
void ApplyColorProcessorStep(const CAdvancedColorProcessor& processor, const CAdvancedColorProcessorParams* params,
                             const SelectiveLists& selective, int maskRow, int maskColumn, bool localSaturation,
                             bool localVibrance, bool localBands, int globalSaturation,
                             std::vector<std::pair<float, int>>* bandLists, int rgb[3]);

// The settings and lists as the sweeps use them: values the settings text
// can carry that no table can take (NaN, infinities, out-of-range amounts)
// are brought into range first.
ToneColorPassSettings SaneSettings(const ToneColorPassSettings& settings);
SelectiveLists SaneLists(const SelectiveLists& lists);

// RGB (16-bit) to hue, saturation, lightness (0..1; hue -1 for a grey) and
// back (a 16-bit result per channel).
void Rgb16ToHsl(int r, int g, int b, double* h, double* s, double* l);
void HslToRgb16(double h, double s, double l, int* r, int* g, int* b);

// Runs the pass on a 64-bit source over `region` (full-image coordinates;
// replaced by nothing here: the caller resolves the brushes' region). The
// developed region as a new 64-bit image (or the destination), or empty on
// failure or cancel. Histograms go to *histograms when given.
CDIBPtr RunToneAndColorPass(const CDIBPtr& source, RECT region, const ToneColorPassSettings& settings,
                            const SelectiveLists& selective, CDevelopColorState& state,
                            ToneColorPassHistograms* histograms);

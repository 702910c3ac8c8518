// CFilterAction: the base of every action that changes pixels. It keeps how
// a filtered result is blended back into the source (blend mode, opacity,
// position, alpha treatment), whether the selection limits it, optional
// pixel targeting and selective adjustment (gradient and brush strokes), the
// target layers and the progress call-back of a run. CEffectAction runs one
// effect filter through that machinery.
#pragma once

#include <memory>
#include <vector>

#include "common/pimage/drawing/drawing_instruction.h"
#include "common/pimage/filters/color/pixel_targeting_mask.h"
#include "common/pimage/filters/framework/filter_params.h"
#include "common/vezidur/actions/edit_action.h"

struct EditRenderingParams {
    int AlphaChannelBlend = 0;  // 0..3
    int AddPointX = 0;          // the filtered image's top-left corner in the source, y from the top
    int AddPointY = 0;
    int BlendMode = 0;  // 0..24
    int Opacity = 100;  // percent
    int Enabled = 0;    // the selection is in use
    double Feathering = 0.0;  // fraction of the image diagonal
    bool operator==(const EditRenderingParams&) const = default;
};

struct GradientCursorInfo {
    double StartX = 0.5, StartY = 0.25, EndX = 0.5, EndY = 0.75;
    double RadialStartX = 0.75, RadialStartY = 0.5, RadialEndX = 0.25, RadialEndY = 0.5;
    int InvertRadial = 0;
    int RadialFeathering = 30;
    int Radial = 0;
    bool operator==(const GradientCursorInfo&) const = default;
};

using CDrawingInstructionVector = std::vector<std::shared_ptr<DrawingInstruction>>;

// A selective adjustment: a gradient and brush strokes that together make
// the mask through which an edit is applied.
class CSelectiveAdjustmentInstructions {
public:
    CSelectiveAdjustmentInstructions() = default;
    // Deep copy: the gradient and every stroke are copied.
    CSelectiveAdjustmentInstructions(const CSelectiveAdjustmentInstructions& other);
    CSelectiveAdjustmentInstructions& operator=(const CSelectiveAdjustmentInstructions&) = delete;
    virtual ~CSelectiveAdjustmentInstructions() = default;

    virtual void SetGradient(const GradientCursorInfo& gradient) {
        m_gradient = std::make_shared<GradientCursorInfo>(gradient);
    }
    virtual std::shared_ptr<GradientCursorInfo> GetGradient() const { return m_gradient; }
    virtual void SetBrushStrokes(std::shared_ptr<CDrawingInstructionVector> strokes) {
        m_strokes = std::move(strokes);
    }
    std::shared_ptr<CDrawingInstructionVector> GetBrushStrokes() const { return m_strokes; }

private:
    std::shared_ptr<GradientCursorInfo> m_gradient;
    std::shared_ptr<CDrawingInstructionVector> m_strokes;
};

// The selection as the editor and a replaying step hold it: an 8-bit mask
// (255 selected; empty when nothing is selected) with its feathered form
// kept for the radius it was made for.
class CSelectionMaskCache {
public:
    CSelectionMaskCache() = default;
    explicit CSelectionMaskCache(CDIBPtr mask) : m_mask(std::move(mask)) {}

    const CDIBPtr& GetMask() const { return m_mask; }
    void SetMask(CDIBPtr mask) {
        m_mask = std::move(mask);
        m_feathered = CDIBPtr();
        m_radius = 0;
    }
    // The mask softened by a Gaussian blur of the radius (kept for the next
    // call with the same radius); empty without a mask.
    CDIBPtr GetFeatheredMask(int radius, FilterProgressCallback progress = nullptr, void* user = nullptr);

private:
    CDIBPtr m_mask;
    CDIBPtr m_feathered;
    int m_radius = 0;
};

// How the replaying step runs an action on one layer pass: whether the image
// was scaled before the steps ran, and by how much.
struct StepImageScaling {
    int Scaled = 0;
    double Factor = 1.0;  // the larger of ScaleX and ScaleY
    double ScaleX = 1.0;  // scaled width / unscaled width
    double ScaleY = 1.0;
    sys::SIZE UnscaledSize{0, 0};
    bool ActiveLayer = true;
    int LayerChannel = 0;  // 0 the layer's image, 1 its mask
    // What the image records of its lens (0: not known).
    double LensFocalLength = 0.0;
    double LensFocusDistance = 0.0;
};

class IFilterActionProgressCallback {
public:
    virtual ~IFilterActionProgressCallback() = default;
    // Non-zero stops the filter.
    virtual int OnProgress(int current, int total, int reserved, void* user) = 0;
    virtual void OnFinished(int reserved, void* user) = 0;
};

class CFilterAction : public CEditAction {
public:
    CFilterAction(int major, int minor, int usesSelection);
    CFilterAction(const CFilterAction& other);
    ~CFilterAction() override = default;

    // Writes the shared children into `element` (the subclass's own element):
    // "IPCombineParams", "EditSelectionParams", then "PixelTargeting",
    // "SelectiveAdjustmentGradient" and "SelectiveAdjustmentBrush" when set,
    // then "TargeLayer". Stops with false at the first that cannot be made.
    bool WriteParams(qel::CXMLNode* element, int stepIndex, IActionImageStore* store) override;
    // Reads the same from `element`; on failure the rendering parameters go
    // back to their defaults and pixel targeting and selective adjustment are
    // dropped.
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;

    virtual int GetActionId() const = 0;
    virtual int GetTargetLayerIndex() const;
    virtual std::vector<int> GetTargetLayerIndices() const { return m_targets; }
    void SetTargetLayerIndex(int index) { m_targets.assign(1, index); }
    int GetLayerChannel() const { return m_layerChannel; }
    void SetLayerChannel(int channel) { m_layerChannel = channel == 1 ? 1 : 0; }

    virtual void SetRenderingParams(const EditRenderingParams& params) { *m_rendering = params; }
    const EditRenderingParams& GetRenderingParams() const { return *m_rendering; }
    virtual void SetPixelTargeting(const PixelTargetingMaskParams& params) {
        m_pixelTargeting = std::make_shared<PixelTargetingMaskParams>(params);
    }
    void ClearPixelTargeting() { m_pixelTargeting.reset(); }
    std::shared_ptr<const PixelTargetingMaskParams> GetPixelTargeting() const { return m_pixelTargeting; }
    virtual void SetSelectiveAdjustment(const std::shared_ptr<CSelectiveAdjustmentInstructions>& adjustment);
    std::shared_ptr<const CSelectiveAdjustmentInstructions> GetSelectiveAdjustment() const {
        return m_selective;
    }

    // Runs the action on one image: the result, or an empty handle when the
    // source is empty, the filter fails or is cancelled, or the result cannot
    // be blended through the action's masks. The base answers empty.
    virtual CDIBPtr ApplyToImage(const CDIBPtr& source, const std::shared_ptr<CSelectionMaskCache>& selection,
                                 IFilterActionProgressCallback* progress, void* progressUser,
                                 const std::shared_ptr<StepImageScaling>& context);

    virtual bool UsesSelection() const { return m_usesSelection != 0; }
    virtual bool AppliesToAllLayers() const { return false; }
    virtual bool HasMultipleTargetLayers() const { return m_targets.size() >= 2; }
    virtual bool AppliesToSelection() const { return false; }
    virtual bool CreatesNewLayer() const { return false; }
    virtual int GetNewLayerBlendMode() const { return 0; }
    virtual int GetNewLayerOpacity() const { return 100; }

    // Blends `filtered` into a copy of `source` through the combined mask
    // with the rendering parameters. Without a mask the filtered image is the
    // answer; when there is a mask but the blend fails, the answer is empty.
    virtual CDIBPtr CombineWithSource(const CDIBPtr& source, CDIBPtr filtered,
                                      const std::shared_ptr<CSelectionMaskCache>& selection);
    // The selection, pixel-targeting and selective-adjustment masks
    // multiplied (8-bit, the source's size), or empty when none applies.
    CDIBPtr BuildCombineMask(const CDIBPtr& source, const std::shared_ptr<CSelectionMaskCache>& selection);
    CDIBPtr BuildSelectionMask(const CDIBPtr& source, const std::shared_ptr<CSelectionMaskCache>& selection);
    static CDIBPtr CreateEmptyMask(const CDIBPtr& image);
    CDIBPtr BuildSelectiveAdjustmentMask(const CDIBPtr& image);
    CDIBPtr ApplyBrushStrokes(const CDIBPtr& image, CDIBPtr mask);
    CDIBPtr BuildGradientMask(const CDIBPtr& image);
    // One airbrush stroke painted into a new empty mask of the image's size
    // (white, or the stroke colour's red when useColor is set).
    static CDIBPtr BuildStrokeMask(const CDIBPtr& image, const DrawingInstruction& stroke, bool useColor);

    // The progress function filters call; `user` is the action.
    static int FilterProgressProc(void* user, int done, int total);
    // The same for the bitmap-level routines (levels, conversions).
    static int BitmapProgressProc(void* user, unsigned done, unsigned total) {
        return FilterProgressProc(user, static_cast<int>(done), static_cast<int>(total));
    }

protected:
    // Keeps the call-back for the length of one run.
    void BeginRun(IFilterActionProgressCallback* progress, void* user) {
        m_progress = progress;
        m_progressUser = user;
    }
    void EndRun();
    void ResetBaseParams();
    // The run every filter-family action shares: keep the call-back, run,
    // blend the result through the masks, report the end, forget the
    // call-back. An empty source gives an empty result and no report.
    template <class Run>
    CDIBPtr RunAndCombine(const CDIBPtr& source, const std::shared_ptr<CSelectionMaskCache>& selection,
                          IFilterActionProgressCallback* progress, void* progressUser, Run&& run) {
        if (source.IsEmpty()) return CDIBPtr();
        BeginRun(progress, progressUser);
        CDIBPtr result;
        CDIBPtr filtered = run();
        if (!filtered.IsEmpty()) result = CombineWithSource(source, filtered, selection);
        EndRun();
        return result;
    }

    bool WriteCombineParams(qel::CXMLNode* element) const;
    bool ReadCombineParams(const qel::CXMLNode* element);
    bool WriteSelectionParams(qel::CXMLNode* element) const;
    bool ReadSelectionParams(const qel::CXMLNode* element);
    bool WritePixelTargeting(qel::CXMLNode* element) const;
    bool ReadPixelTargeting(const qel::CXMLNode* element);
    bool WriteGradientAdjustment(qel::CXMLNode* element) const;
    bool ReadGradientAdjustment(const qel::CXMLNode* element);
    bool WriteBrushAdjustment(qel::CXMLNode* element) const;
    bool ReadBrushAdjustment(const qel::CXMLNode* element);
    bool WriteTargetLayer(qel::CXMLNode* element) const;
    bool ReadTargetLayer(const qel::CXMLNode* element);
    // One "TargeLayer" per target, each with "LayerIndexOrder".
    bool WriteTargetLayers(qel::CXMLNode* element) const;
    bool ReadTargetLayers(const qel::CXMLNode* element, bool resultWhenNone);

    std::vector<int> m_targets;

private:
    int m_usesSelection;
    std::shared_ptr<EditRenderingParams> m_rendering = std::make_shared<EditRenderingParams>();
    std::shared_ptr<PixelTargetingMaskParams> m_pixelTargeting;
    std::shared_ptr<CSelectiveAdjustmentInstructions> m_selective;
    int m_layerChannel = 0;
    IFilterActionProgressCallback* m_progress = nullptr;
    void* m_progressUser = nullptr;
};

// A filter action whose run on an image is its own RunFilter, blended
// through the masks as every filter-family run is.
class CRunFilterAction : public CFilterAction {
public:
    using CFilterAction::CFilterAction;
    CDIBPtr ApplyToImage(const CDIBPtr& source, const std::shared_ptr<CSelectionMaskCache>& selection,
                         IFilterActionProgressCallback* progress, void* progressUser,
                         const std::shared_ptr<StepImageScaling>&) override {
        return RunAndCombine(source, selection, progress, progressUser, [&] { return RunFilter(source); });
    }
    // The filtered image, or empty on failure or cancel.
    virtual CDIBPtr RunFilter(const CDIBPtr& source) = 0;
};

class CEffectAction : public CFilterAction {
public:
    CEffectAction(int major, int minor, int usesSelection) : CFilterAction(major, minor, usesSelection) {}

    // Keeps the call-back, runs the effect, blends its result through the
    // masks, reports the end of the run and forgets the call-back.
    CDIBPtr ApplyToImage(const CDIBPtr& source, const std::shared_ptr<CSelectionMaskCache>& selection,
                         IFilterActionProgressCallback* progress, void* progressUser,
                         const std::shared_ptr<StepImageScaling>& context) override;

    // Builds the effect's filter with the action's parameters and runs it:
    // the filtered image, or empty on failure or cancel.
    virtual CDIBPtr RunEffectFilter(CDIBPtr source, const std::shared_ptr<CSelectionMaskCache>& selection,
                                    const std::shared_ptr<StepImageScaling>& context) = 0;
};

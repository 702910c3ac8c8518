// What the graph-building effects share: the stand-alone draw transform (an
// object that is only a draw transform, made by an effect while it builds
// its graph; its count starts at 0, its creator takes the first reference),
// the graph-only effect shape (an effect implementation without a transform
// of its own), and a small builder that makes, adds and connects nodes,
// logging the first failing call under the building function's name.
#pragma once

#include "common/pimage/gpu/d2d_effect_base.h"

#include <vector>

namespace pgpu {

// Values of the built-in Gaussian blur's optimization property.
inline constexpr uint32_t kBlurOptimizationSpeed = 0;
inline constexpr uint32_t kBlurOptimizationQuality = 2;

template <class Derived, class Constants, gfx::UINT32 kInputs>
class CD2DTransformBase : public ID2D1DrawTransform {
public:
    using HRESULT = gfx::HRESULT;
    using UINT32 = gfx::UINT32;
    using ULONG = gfx::ULONG;
    using GUID = gfx::GUID;
    using RectL = gfx::RectL;

    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (!out) return gfx::E_INVALIDARG;
        if (iid == gfx::IID_IDrawTransform || iid == gfx::IID_ITransform || iid == gfx::IID_ITransformNode ||
            iid == gfx::IID_IUnknownBase) {
            *out = static_cast<ID2D1DrawTransform*>(this);
            AddRef();
            return gfx::S_OK;
        }
        *out = nullptr;
        return gfx::E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(++m_refCount); }
    ULONG Release() override {
        const int32_t n = --m_refCount;
        if (n == 0) {
            if (m_drawInfo) m_drawInfo->Release();
            m_drawInfo = nullptr;
            delete static_cast<Derived*>(this);
        }
        return ULONG(n);
    }
    UINT32 GetInputCount() const override { return kInputs; }
    // The output is input 0's rectangle; the inputs need not be equal.
    HRESULT MapInputRectsToOutputRect(const RectL* inputs, const RectL*, UINT32 count, RectL* output,
                                      RectL* opaque) override {
        if (count != kInputs || !inputs || !output) return gfx::E_INVALIDARG;
        m_inputRect = inputs[0];
        *output = inputs[0];
        if (opaque) *opaque = RectL{};
        return gfx::S_OK;
    }
    // The same, the output held to `limit`.
    HRESULT MapWithin(const RectL& limit, const RectL* inputs, const RectL* opaqueIn, UINT32 count, RectL* output,
                      RectL* opaque) {
        const HRESULT hr = CD2DTransformBase::MapInputRectsToOutputRect(inputs, opaqueIn, count, output, opaque);
        if (gfx::SUCCEEDED(hr)) *output = m_inputRect = gfx::Intersect(*output, limit);
        return hr;
    }
    HRESULT MapInvalidRect(UINT32, RectL, RectL* invalidOutput) const override {
        if (!invalidOutput) return gfx::E_INVALIDARG;
        *invalidOutput = m_inputRect;
        return gfx::S_OK;
    }
    int32_t RefCount() const { return m_refCount; }
    const Constants& ConstantBlock() const { return m_constants; }
    const ID2D1DrawInfo* GetDrawInfo() const { return m_drawInfo; }

protected:
    CD2DTransformBase() = default;
    virtual ~CD2DTransformBase() = default;

    // Loads a shader of the transform from "D2DCustomEffects"; a failure is
    // logged under `function` (the transform is still used).
    static void LoadShader(ID2D1EffectContext* context, const GUID& id, const char* file, const char* function) {
        const HRESULT hr = LoadPixelShaderFromCustomEffectsFolder(context, id, file);
        CheckD2DResult(hr, __FILE__, __LINE__, function);
    }
    void KeepDrawInfo(ID2D1DrawInfo* d) {
        if (d) d->AddRef();
        if (m_drawInfo) m_drawInfo->Release();
        m_drawInfo = d;
    }
    // Keeps the draw information, writes the block and selects the shader.
    HRESULT DrawWith(ID2D1DrawInfo* info, const GUID& shader, const char* function) {
        KeepDrawInfo(info);
        if (!info) return gfx::S_OK;
        HRESULT hr = info->SetPixelShaderConstantBuffer(reinterpret_cast<const gfx::BYTE*>(&m_constants),
                                                        UINT32(sizeof(Constants)));
        if (gfx::SUCCEEDED(hr)) hr = info->SetPixelShader(shader);
        CheckD2DResult(hr, __FILE__, __LINE__, function);
        return hr;
    }
    static RectL Grow(const RectL& r, int32_t by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

    Constants m_constants{};
    int32_t m_refCount = 0;
    RectL m_inputRect{};
    ID2D1DrawInfo* m_drawInfo = nullptr;
};

// A stand-alone transform made with its creator's first reference.
template <class T, class... A>
T* NewTransform(A&&... args) {
    T* t = new T(std::forward<A>(args)...);
    t->AddRef();
    return t;
}

// Makes, adds and connects the nodes of a graph; the first failure is
// logged under the function's name (E_NOINTERFACE ends the program) and
// every later step is skipped. The node references it took are released
// when it goes.
class D2DGraphBuilder {
public:
    D2DGraphBuilder(ID2D1EffectContext* context, ID2D1TransformGraph* graph, const char* function)
        : m_context(context), m_graph(graph), m_function(function) {
        if (!context || !graph) Fail(gfx::E_INVALIDARG, __LINE__);
    }
    ~D2DGraphBuilder() {
        for (auto* n : m_nodes) n->Release();
    }
    D2DGraphBuilder(const D2DGraphBuilder&) = delete;
    D2DGraphBuilder& operator=(const D2DGraphBuilder&) = delete;

    bool Ok() const { return gfx::SUCCEEDED(m_hr); }
    gfx::HRESULT Result() const { return m_hr; }

    // A built-in or registered effect.
    gfx::EffectPtr Effect(const gfx::GUID& clsid) {
        gfx::EffectPtr e;
        if (Ok()) Check(m_context->CreateEffect(clsid, &e), __LINE__);
        return Ok() ? e : nullptr;
    }
    // Sets a property; with `checked` a failure stops the build.
    template <class T>
    void Set(const gfx::EffectPtr& e, uint32_t index, const T& v, bool checked = true) {
        if (!Ok() || !e) return;
        const gfx::HRESULT hr = e->SetValue(index, v);
        if (checked) Check(hr, __LINE__);
    }
    // The effect as a node of the graph (made and added).
    ID2D1TransformNode* Node(const gfx::EffectPtr& e) {
        if (!Ok()) return nullptr;
        ID2D1TransformNode* node = nullptr;
        if (!Check(m_context->CreateTransformNodeFromEffect(e, &node), __LINE__)) return nullptr;
        m_nodes.push_back(node);
        return Add(node) ? node : nullptr;
    }
    bool Add(ID2D1TransformNode* node) { return Ok() && Check(m_graph->AddNode(node), __LINE__); }
    bool FromInput(gfx::UINT32 effectInput, ID2D1TransformNode* to, gfx::UINT32 index) {
        return Ok() && Check(m_graph->ConnectToEffectInput(effectInput, to, index), __LINE__);
    }
    bool Connect(ID2D1TransformNode* from, ID2D1TransformNode* to, gfx::UINT32 index) {
        return Ok() && Check(m_graph->ConnectNode(from, to, index), __LINE__);
    }
    bool Output(ID2D1TransformNode* node) { return Ok() && Check(m_graph->SetOutputNode(node), __LINE__); }

private:
    bool Check(gfx::HRESULT hr, int line) {
        if (gfx::FAILED(hr)) Fail(hr, line);
        return gfx::SUCCEEDED(hr);
    }
    void Fail(gfx::HRESULT hr, int line) {
        m_hr = hr;
        CheckD2DResult(hr, __FILE__, line, m_function);
    }

    ID2D1EffectContext* m_context;
    ID2D1TransformGraph* m_graph;
    const char* m_function;
    gfx::HRESULT m_hr = gfx::S_OK;
    std::vector<ID2D1TransformNode*> m_nodes;
};

// The implementation interface alone, for effects that only build a graph.
inline gfx::HRESULT QueryEffectOnly(ID2D1EffectImpl* self, const gfx::GUID& iid, void** out) {
    if (!out) return gfx::E_INVALIDARG;
    if (iid == gfx::IID_IEffectImpl || iid == gfx::IID_IUnknownBase) {
        *out = self;
        self->AddRef();
        return gfx::S_OK;
    }
    *out = nullptr;
    return gfx::E_NOINTERFACE;
}

}  // namespace pgpu

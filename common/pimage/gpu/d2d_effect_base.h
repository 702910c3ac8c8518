// The shape every program effect shares: one object that is both the effect
// implementation and its single draw transform, a constant block (one struct
// of effect_kernels.h, the layout its kernel reads), property accessors
// generated from a table, the XML registration text, shader loading from
// "D2DCustomEffects" and the rectangle mappings.
#pragma once

#include "common/pimage/gpu/direct2d_utils.h"
#include "common/pimage/gpu/effect_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

namespace pgpu {

// The interfaces under the names the program's effects use.
using ID2D1EffectImpl = gfx::IEffectImpl;
using ID2D1DrawTransform = gfx::IDrawTransform;
using ID2D1Transform = gfx::ITransform;
using ID2D1TransformNode = gfx::ITransformNode;
using ID2D1EffectContext = gfx::EffectContext;
using ID2D1TransformGraph = gfx::TransformGraph;
using ID2D1DrawInfo = gfx::DrawInfo;
using ID2D1Factory1 = gfx::Factory;
using D2D1_RECT_L = gfx::RectL;

enum class D2DSetter : uint8_t {
    Clamped,     // limited to [lo, hi]; NaN gives lo
    Scaled,      // multiplied by adjust, then limited
    Shifted,     // adjust added, then limited
    Plain,       // bytes stored unchanged; the byte count must equal size
    SideEffect,  // as Clamped, then the effect's OnPropertySet(index, raw value)
    Blob,        // 1 .. size bytes copied to the start of the slot (more are refused); read back up
                 // to the caller's buffer, reporting size
    NonZero,     // a 32-bit unsigned value stored as given; 0 is refused
};

struct D2DPropertySpec {
    const char* name;
    const char* type;         // as written in the description: float, vector2 ...
    const char* displayName;
    const char* description;  // further sub-property elements, or ""
    uint32_t offset;          // in m_constants (offsetof the block's member)
    uint32_t size;            // 4, or 8 for vector2
    D2DSetter setter;
    float lo, hi, adjust;
};

enum class D2DMapping : uint8_t { PassThrough, EqualPair, Pair };

inline constexpr gfx::HRESULT kInsufficientBuffer = static_cast<gfx::HRESULT>(0x8007007Au);

// Derived provides: kClsid, kShaderId, kShaderFile, kDisplayName, kAuthor,
// kCategory, kDescription, kInputs (array of names), kInputsComment (bool),
// kProps (array of D2DPropertySpec), kMapping, and a constructor that stores
// the initial values into m_constants. Constants is the constant block.
template <class Derived, class Constants>
class CD2DEffectBase : public ID2D1EffectImpl, public ID2D1DrawTransform {
    static_assert(std::is_trivially_copyable_v<Constants> && std::is_standard_layout_v<Constants>);

public:
    using HRESULT = gfx::HRESULT;
    using UINT32 = gfx::UINT32;
    using ULONG = gfx::ULONG;
    using BYTE = gfx::BYTE;
    using GUID = gfx::GUID;
    using RectL = gfx::RectL;
    static constexpr size_t kConstantBytes = sizeof(Constants);
    // Asked inside member functions, where Derived is complete.
    static constexpr bool HasShader() { return requires { Derived::kShaderId; }; }

    // ---- reference counting and interfaces ----
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (!out) return gfx::E_INVALIDARG;
        if (iid == gfx::IID_IEffectImpl || iid == gfx::IID_IUnknownBase) {
            *out = static_cast<ID2D1EffectImpl*>(this);
        } else if (iid == gfx::IID_IDrawTransform || iid == gfx::IID_ITransform || iid == gfx::IID_ITransformNode) {
            *out = static_cast<ID2D1DrawTransform*>(this);
        } else {
            *out = nullptr;
            return gfx::E_NOINTERFACE;
        }
        AddRef();
        return gfx::S_OK;
    }
    ULONG AddRef() override { return ULONG(++m_refCount); }
    ULONG Release() override {
        const int32_t n = --m_refCount;
        if (n == 0) {
            static_cast<Derived*>(this)->ReleaseHeld();
            if (m_effectContext) m_effectContext->Release();
            if (m_drawInfo) m_drawInfo->Release();
            m_effectContext = nullptr;
            m_drawInfo = nullptr;
            delete static_cast<Derived*>(this);
        }
        return ULONG(n);
    }

    // ---- registration ----
    static std::string Description() {
        std::string x = "<?xml version = '1.0'?> <Effect> <!--System Properties-->";
        auto sys = [&](const char* n, const char* v) {
            x += " <Property name = '" + std::string(n) + "' type = 'string' value = '" + v + "'/>";
        };
        sys("DisplayName", Derived::kDisplayName);
        sys("Author", Derived::kAuthor);
        sys("Category", Derived::kCategory);
        sys("Description", Derived::kDescription);
        x += " <Inputs>";
        for (const char* in : Derived::kInputs) x += " <Input name = '" + std::string(in) + "'/>";
        if (Derived::kInputsComment) x += " <!--Additional inputs go here.-->";
        x += " </Inputs> <!--Custom Properties go here-->";
        for (const auto& p : Derived::kProps) {
            x += " <Property name = '" + std::string(p.name) + "' type = '" + p.type + "'>";
            x += " <Property name = 'DisplayName' type = 'string' value = '" + std::string(p.displayName) + "'/>";
            if (*p.description) x += std::string(" ") + p.description;
            x += " </Property>";
        }
        x += " </Effect>";
        return x;
    }
    static HRESULT Register(ID2D1Factory1* factory) {
        if (!factory) return gfx::E_INVALIDARG;
        RegisterEffectKernels();
        static const auto bindings = MakeBindings(std::make_index_sequence<std::size(Derived::kProps)>{});
        const std::string xml = Description();
        return factory->RegisterEffectFromString(Derived::kClsid, xml, bindings.data(), UINT32(bindings.size()),
                                                 &Derived::CreateEffectImpl);
    }
    static HRESULT CreateEffectImpl(gfx::IUnknownBase** out) {
        if (!out) return gfx::E_INVALIDARG;
        auto* e = new (std::nothrow) Derived();
        if (!e) {
            *out = nullptr;
            return gfx::E_OUTOFMEMORY;
        }
        *out = static_cast<ID2D1EffectImpl*>(e);
        return gfx::S_OK;
    }

    // ---- the effect implementation ----
    // (An effect that only builds a graph has no shader of its own and
    // replaces Initialize and SetDrawInfo.)
    HRESULT Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override {
        KeepContext(context);
        if constexpr (HasShader()) {
            std::vector<uint8_t> data;
            if (!LoadEffectFromFile(CustomEffectsFolder() / Derived::kShaderFile, data)) return gfx::S_FALSE;
            const HRESULT hr = context->LoadPixelShader(Derived::kShaderId, data.data(), UINT32(data.size()));
            if (gfx::FAILED(hr)) return hr;
            return PlaceInGraph(graph);
        } else {
            return graph ? gfx::S_OK : gfx::E_INVALIDARG;
        }
    }
    HRESULT PrepareForRender(gfx::ChangeType) override {
        if (!m_drawInfo) return gfx::S_OK;
        return m_drawInfo->SetPixelShaderConstantBuffer(ConstantBytes(), UINT32(kConstantBytes));
    }
    HRESULT SetGraph(ID2D1TransformGraph*) override { return gfx::E_NOTIMPL; }

    // ---- the draw transform ----
    UINT32 GetInputCount() const override { return UINT32(std::size(Derived::kInputs)); }
    HRESULT SetDrawInfo(ID2D1DrawInfo* info) override {
        KeepDrawInfo(info);
        if constexpr (HasShader()) return info ? info->SetPixelShader(Derived::kShaderId) : gfx::E_INVALIDARG;
        else return gfx::E_NOTIMPL;
    }
    HRESULT MapOutputRectToInputRects(const RectL* output, RectL* inputs, UINT32 count) const override {
        const UINT32 want = Derived::kMapping == D2DMapping::PassThrough ? 1 : 2;
        if (count != want || !output || !inputs) return gfx::E_INVALIDARG;
        for (UINT32 i = 0; i < count; ++i) inputs[i] = *output;
        return gfx::S_OK;
    }
    HRESULT MapInputRectsToOutputRect(const RectL* inputs, const RectL*, UINT32 count, RectL* output,
                                      RectL* opaque) override {
        const UINT32 want = Derived::kMapping == D2DMapping::PassThrough ? 1 : 2;
        if (count != want || !inputs || !output) return gfx::E_INVALIDARG;
        if (Derived::kMapping == D2DMapping::EqualPair && !(inputs[0] == inputs[1])) return gfx::E_INVALIDARG;
        m_inputRect = inputs[0];
        *output = inputs[0];
        if (opaque) *opaque = RectL{};
        return gfx::S_OK;
    }
    HRESULT MapInvalidRect(UINT32, RectL, RectL* invalidOutput) const override {
        if (!invalidOutput) return gfx::E_INVALIDARG;
        *invalidOutput = m_inputRect;
        return gfx::S_OK;
    }

    // The block as the kernel receives it.
    const BYTE* ConstantBytes() const { return reinterpret_cast<const BYTE*>(&m_constants); }
    int32_t RefCount() const { return m_refCount; }

protected:
    CD2DEffectBase() = default;
    virtual ~CD2DEffectBase() = default;

    void KeepContext(ID2D1EffectContext* c) {
        if (c) c->AddRef();
        if (m_effectContext) m_effectContext->Release();
        m_effectContext = c;
    }
    void KeepDrawInfo(ID2D1DrawInfo* d) {
        if (d) d->AddRef();
        if (m_drawInfo) m_drawInfo->Release();
        m_drawInfo = d;
    }
    HRESULT PlaceInGraph(ID2D1TransformGraph* graph) {
        if (!graph) return gfx::E_INVALIDARG;
        if (std::size(Derived::kInputs) == 1 || Derived::kMapping == D2DMapping::PassThrough)
            return graph->SetSingleTransformNode(static_cast<ID2D1DrawTransform*>(this));
        ID2D1TransformNode* self = static_cast<ID2D1DrawTransform*>(this);
        graph->AddNode(self);
        graph->ConnectToEffectInput(0, self, 0);
        graph->ConnectToEffectInput(1, self, 1);
        return graph->SetOutputNode(self);
    }
    // Interfaces an effect adds of its own, released with it.
    void ReleaseHeld() {}
    void OnPropertySet(uint32_t, float) {}

    alignas(16) Constants m_constants{};
    ID2D1DrawInfo* m_drawInfo = nullptr;
    ID2D1EffectContext* m_effectContext = nullptr;
    int32_t m_refCount = 1;
    RectL m_inputRect{};

private:
    BYTE* MutableConstantBytes() { return reinterpret_cast<BYTE*>(&m_constants); }
    static Derived* From(gfx::IUnknownBase* u) { return static_cast<Derived*>(static_cast<ID2D1EffectImpl*>(u)); }
    static const Derived* From(const gfx::IUnknownBase* u) {
        return static_cast<const Derived*>(static_cast<const ID2D1EffectImpl*>(u));
    }
    template <size_t I>
    static HRESULT SetProp(gfx::IUnknownBase* u, const BYTE* data, UINT32 size) {
        constexpr const D2DPropertySpec& p = Derived::kProps[I];
        static_assert(p.offset + p.size <= sizeof(Constants), "a property lies inside the constant block");
        Derived* e = From(u);
        if (!e || !data) return gfx::E_INVALIDARG;
        if (p.setter == D2DSetter::Plain) {
            if (size != p.size) return gfx::E_INVALIDARG;
            std::memcpy(e->MutableConstantBytes() + p.offset, data, p.size);
            return gfx::S_OK;
        }
        if (p.setter == D2DSetter::NonZero) {
            uint32_t v = 0;
            if (size != 4) return gfx::E_INVALIDARG;
            std::memcpy(&v, data, 4);
            if (v == 0) return gfx::E_INVALIDARG;
            std::memcpy(e->MutableConstantBytes() + p.offset, &v, 4);
            return gfx::S_OK;
        }
        if (p.setter == D2DSetter::Blob) {
            if (size == 0 || size > p.size) return gfx::E_INVALIDARG;
            std::memcpy(e->MutableConstantBytes() + p.offset, data, size);
            return gfx::S_OK;
        }
        if (size != 4) return gfx::E_INVALIDARG;
        float raw;
        std::memcpy(&raw, data, 4);
        float v = raw;
        if (p.setter == D2DSetter::Scaled) v *= p.adjust;
        if (p.setter == D2DSetter::Shifted) v += p.adjust;
        if (std::isnan(v) || v < p.lo) v = p.lo;
        if (v > p.hi) v = p.hi;
        std::memcpy(e->MutableConstantBytes() + p.offset, &v, 4);
        if (p.setter == D2DSetter::SideEffect) e->OnPropertySet(uint32_t(I), raw);
        return gfx::S_OK;
    }
    template <size_t I>
    static HRESULT GetProp(const gfx::IUnknownBase* u, BYTE* data, UINT32 size, UINT32* actual) {
        constexpr const D2DPropertySpec& p = Derived::kProps[I];
        if (actual) *actual = p.size;
        if (!data || size == 0) return gfx::S_OK;
        if (p.setter == D2DSetter::Blob) {
            std::memcpy(data, From(u)->ConstantBytes() + p.offset, std::min<UINT32>(size, p.size));
            return gfx::S_OK;
        }
        if (size < p.size) return kInsufficientBuffer;
        std::memcpy(data, From(u)->ConstantBytes() + p.offset, p.size);
        return gfx::S_OK;
    }
    template <size_t... I>
    static std::array<gfx::PropertyBinding, sizeof...(I)> MakeBindings(std::index_sequence<I...>) {
        return {gfx::PropertyBinding{Derived::kProps[I].name, &SetProp<I>, &GetProp<I>}...};
    }
};

}  // namespace pgpu

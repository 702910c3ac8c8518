// Effects written outside this layer: an implementation object registered
// with an XML description and a table of property accessors, that builds a
// transform graph of draw transforms (each running one kernel named by a
// shader manifest; kernels are registered by name, see kernel.h) and nodes
// made from other effects.
//
// The objects follow the reference-counted interface shape: QueryInterface by
// interface id, AddRef / Release with the count, and interface slots that an
// operation fills with a new reference.
#pragma once

#include "platform/gfx/fx/effect.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

using ULONG = uint32_t;
using UINT32 = uint32_t;
using BYTE = uint8_t;

// Interface ids (this layer's own numbers).
inline constexpr GUID IID_IUnknownBase{0x3f0c5e10, 0x7a21, 0x4c9e, {0x8b, 0x54, 0x1d, 0x0e, 0x00, 0x00, 0x00, 0x00}};
inline constexpr GUID IID_IEffectImpl{0x3f0c5e10, 0x7a21, 0x4c9e, {0x8b, 0x54, 0x1d, 0x0e, 0x00, 0x00, 0x00, 0x01}};
inline constexpr GUID IID_ITransformNode{0x3f0c5e10, 0x7a21, 0x4c9e, {0x8b, 0x54, 0x1d, 0x0e, 0x00, 0x00, 0x00, 0x02}};
inline constexpr GUID IID_ITransform{0x3f0c5e10, 0x7a21, 0x4c9e, {0x8b, 0x54, 0x1d, 0x0e, 0x00, 0x00, 0x00, 0x03}};
inline constexpr GUID IID_IDrawTransform{0x3f0c5e10, 0x7a21, 0x4c9e, {0x8b, 0x54, 0x1d, 0x0e, 0x00, 0x00, 0x00, 0x04}};

class IUnknownBase {
public:
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknownBase() = default;
};

class EffectContext;
class TransformGraph;
class DrawInfo;

enum class ChangeType : uint32_t { None = 0, Properties = 1, Context = 2, Graph = 3 };
enum class FilterMode : uint32_t { MinMagMipPoint = 0, MinMagMipLinear = 0x15 };

class IEffectImpl : public IUnknownBase {
public:
    virtual HRESULT Initialize(EffectContext* context, TransformGraph* graph) = 0;
    virtual HRESULT PrepareForRender(ChangeType changeType) = 0;
    virtual HRESULT SetGraph(TransformGraph* graph) = 0;

protected:
    ~IEffectImpl() = default;
};

class ITransformNode : public IUnknownBase {
public:
    virtual UINT32 GetInputCount() const = 0;

protected:
    ~ITransformNode() = default;
};

class ITransform : public ITransformNode {
public:
    virtual HRESULT MapOutputRectToInputRects(const RectL* outputRect, RectL* inputRects, UINT32 inputRectCount) const = 0;
    virtual HRESULT MapInputRectsToOutputRect(const RectL* inputRects, const RectL* inputOpaqueSubRects,
                                              UINT32 inputRectCount, RectL* outputRect,
                                              RectL* outputOpaqueSubRect) = 0;
    virtual HRESULT MapInvalidRect(UINT32 inputIndex, RectL invalidInputRect, RectL* invalidOutputRect) const = 0;

protected:
    ~ITransform() = default;
};

class IDrawTransform : public ITransform {
public:
    virtual HRESULT SetDrawInfo(DrawInfo* drawInfo) = 0;

protected:
    ~IDrawTransform() = default;
};

// Property accessors of a registered effect. `effect` is the IUnknownBase of
// the implementation's IEffectImpl part.
using PropertySetFunction = HRESULT (*)(IUnknownBase* effect, const BYTE* data, UINT32 dataSize);
using PropertyGetFunction = HRESULT (*)(const IUnknownBase* effect, BYTE* data, UINT32 dataSize, UINT32* actualSize);
struct PropertyBinding {
    const char* propertyName;
    PropertySetFunction setFunction;
    PropertyGetFunction getFunction;
};
using EffectFactoryFunction = HRESULT (*)(IUnknownBase** effectImpl);

// A node of a graph made from another effect (a built-in blur inside an
// unsharp mask). Answers IID_ITransformNode.
class EffectNode;
// The effect a node was made from (null for a transform).
EffectPtr EffectOfNode(ITransformNode* node);

// A lookup table an effect hands its kernel: 1 or 4 channels of 8-bit or
// 32-bit float texels in up to 2 dimensions, sampled with linear filtering
// and clamped addressing. Reference-counted like the other interfaces.
struct ResourceTextureProperties {
    UINT32 extents[2] = {0, 0};  // width, height (height 1 for one dimension)
    UINT32 dimensions = 2;
    BufferPrecision precision = BufferPrecision::F32;  // U8 or F32
    UINT32 channelDepth = 1;                            // 1 or 4
};

class ResourceTexture final {
public:
    // min/max extents and strides as for creation; the data replaces that part.
    HRESULT Update(const UINT32* minimumExtents, const UINT32* maximumExtents, const UINT32* strides,
                   UINT32 dimensions, const BYTE* data, UINT32 dataCount);
    ULONG AddRef() { return ++refs_; }
    ULONG Release();
    UINT32 Width() const { return props_.extents[0]; }
    UINT32 Height() const { return props_.dimensions > 1 ? props_.extents[1] : 1; }
    UINT32 Channels() const { return props_.channelDepth; }
    // Texel (x, y) as floats (1 or 4 values).
    const float* Texel(UINT32 x, UINT32 y) const { return &texels_[(size_t(y) * Width() + x) * Channels()]; }
    // Linear sample at normalised (u, v), clamped; out gets Channels() values.
    void Sample(float u, float v, float* out) const;

private:
    friend class EffectContext;
    ResourceTexture() = default;
    ULONG refs_ = 1;
    ResourceTextureProperties props_;
    std::vector<float> texels_;
};

// What a draw transform asks of the renderer.
class DrawInfo final {
public:
    HRESULT SetPixelShader(const GUID& shaderId, uint32_t options = 0);
    HRESULT SetPixelShaderConstantBuffer(const BYTE* buffer, UINT32 size);
    HRESULT SetInputDescription(UINT32 inputIndex, FilterMode filter, UINT32 levelOfDetailCount);
    // Texture `index` of the kernel (the draw information keeps a reference).
    HRESULT SetResourceTexture(UINT32 textureIndex, ResourceTexture* texture);
    ResourceTexture* Texture(UINT32 index) const { return index < textures_.size() ? textures_[index] : nullptr; }
    ULONG AddRef() { return ++refs_; }
    ULONG Release();

    const GUID& Shader() const { return shader_; }
    bool HasShader() const { return hasShader_; }
    const std::vector<BYTE>& Constants() const { return constants_; }

private:
    friend class CustomEffect;
    friend class TransformGraph;
    DrawInfo() = default;
    ULONG refs_ = 1;
    GUID shader_{};
    bool hasShader_ = false;
    std::vector<BYTE> constants_;
    std::vector<ResourceTexture*> textures_;
    ~DrawInfo() {
        for (auto* t : textures_)
            if (t) t->Release();
    }
};

class Factory;

class TransformGraph final {
public:
    UINT32 GetInputCount() const { return inputCount_; }
    HRESULT SetSingleTransformNode(ITransformNode* node);
    HRESULT AddNode(ITransformNode* node);
    HRESULT RemoveNode(ITransformNode* node);
    HRESULT SetOutputNode(ITransformNode* node);
    HRESULT ConnectNode(ITransformNode* fromNode, ITransformNode* toNode, UINT32 toNodeInputIndex);
    HRESULT ConnectToEffectInput(UINT32 toEffectInputIndex, ITransformNode* node, UINT32 toNodeInputIndex);
    void Clear();
    HRESULT SetPassthroughGraph(UINT32 effectInputIndex);

    size_t NodeCount() const { return nodes_.size(); }
    bool HasOutput() const { return output_ != nullptr || passthrough_ >= 0; }
    // For inspection: the nodes in the order they were added, the output
    // node, and what feeds a node's input (an effect input, another node, or
    // nothing: false).
    ITransformNode* NodeAt(size_t i) const { return i < nodes_.size() ? nodes_[i].node : nullptr; }
    ITransformNode* OutputNode() const { return output_; }
    bool NodeInput(ITransformNode* node, UINT32 index, int* effectInput, ITransformNode** from) const;

private:
    friend class CustomEffect;
    explicit TransformGraph(UINT32 inputs) : inputCount_(inputs) {}
    ~TransformGraph() { Clear(); }
    struct Source {
        int effectInput = -1;           // >= 0: an input of the effect
        ITransformNode* node = nullptr;  // else: another node's output
    };
    struct NodeEntry {
        ITransformNode* node = nullptr;
        std::vector<Source> inputs;
        DrawInfo* drawInfo = nullptr;  // for draw transforms
        bool drawInfoGiven = false;
    };
    NodeEntry* Find(ITransformNode* n);
    UINT32 inputCount_;
    std::vector<NodeEntry> nodes_;
    ITransformNode* output_ = nullptr;
    int passthrough_ = -1;
    bool changed_ = true;
};

// What an effect implementation gets in Initialize.
class EffectContext final {
public:
    HRESULT LoadPixelShader(const GUID& shaderId, const BYTE* shaderBuffer, UINT32 shaderBufferCount);
    bool IsShaderLoaded(const GUID& shaderId) const;
    HRESULT CreateEffect(const GUID& clsid, EffectPtr* effect);
    HRESULT CreateTransformNodeFromEffect(const EffectPtr& effect, ITransformNode** node);
    // A new lookup texture from data laid out by `strides` (bytes per row).
    HRESULT CreateResourceTexture(const GUID* resourceId, const ResourceTextureProperties& props, const BYTE* data,
                                  const UINT32* strides, UINT32 dataSize, ResourceTexture** texture);
    bool IsBufferPrecisionSupported(BufferPrecision p) const;
    ULONG AddRef() { return ++refs_; }
    ULONG Release();

private:
    friend class CustomEffect;
    explicit EffectContext(Factory* f) : factory_(f) {}
    Factory* factory_;
    ULONG refs_ = 1;
};

// The factory: registrations and the shaders loaded through it (one kernel
// per shader id, as a device keeps one shader per id).
class Factory : public std::enable_shared_from_this<Factory> {
public:
    static std::shared_ptr<Factory> Create();

    // Registers (or registers again) a custom effect: its XML description,
    // one binding per bound property.
    HRESULT RegisterEffectFromString(const GUID& classId, std::string_view xml, const PropertyBinding* bindings,
                                     UINT32 bindingsCount, EffectFactoryFunction effectFactory);
    HRESULT UnregisterEffect(const GUID& classId);
    bool IsRegistered(const GUID& classId) const;

    // A new effect: built-in, else registered. Null with the failure in hr.
    EffectPtr CreateEffect(const GUID& classId, HRESULT* hr = nullptr);

    // 16-bit-per-channel buffers (a switch so the fallbacks can be tested).
    bool Supports16Bit() const { return supports16_; }
    void SetSupports16Bit(bool on) { supports16_ = on; }

    // Shader id -> kernel name, as loaded.
    bool FindShader(const GUID& id, std::string* kernel) const;
    void AddShader(const GUID& id, std::string kernel);

    struct PropertyInfo {
        std::string name;
        PropertyType type = PropertyType::Float;
        std::string displayName;
        std::map<std::string, std::string> sub;  // Min, Max, Default ... as written
        int binding = -1;
    };
    struct Registration {
        std::map<std::string, std::string> system;  // DisplayName, Author, ...
        std::vector<std::string> inputs;
        std::vector<PropertyInfo> properties;
        std::vector<PropertyBinding> bindings;
        EffectFactoryFunction create = nullptr;
        int count = 0;  // times registered
    };
    const Registration* FindRegistration(const GUID& classId) const;

private:
    Factory() = default;
    mutable std::mutex mutex_;
    std::map<GUID, Registration> registrations_;
    std::map<GUID, std::string> shaders_;
    bool supports16_ = true;
};
using FactoryPtr = std::shared_ptr<Factory>;

// The text a shader file holds for this layer: it names the kernel to run.
// Parses "kernel <name>" (first line); false for anything else.
bool ParseShaderManifest(const BYTE* data, size_t size, std::string* kernel);
std::string MakeShaderManifest(std::string_view kernel);

}  // namespace gfx

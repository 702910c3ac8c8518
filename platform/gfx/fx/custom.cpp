#include "platform/gfx/fx/custom.h"

#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/gfx/fx/custom_effect.h"
#include "platform/gfx/fx/kernel.h"

#include <expat.h>

#include <algorithm>
#include <cstring>

namespace gfx {

// ---- DrawInfo ----------------------------------------------------------------

ULONG DrawInfo::Release() {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
}
HRESULT DrawInfo::SetPixelShader(const GUID& shaderId, uint32_t) {
    shader_ = shaderId;
    hasShader_ = true;
    return S_OK;
}
HRESULT DrawInfo::SetPixelShaderConstantBuffer(const BYTE* buffer, UINT32 size) {
    if (!buffer && size) return E_INVALIDARG;
    constants_.assign(buffer, buffer + size);
    return S_OK;
}
HRESULT DrawInfo::SetInputDescription(UINT32, FilterMode, UINT32 lod) { return lod == 0 ? E_INVALIDARG : S_OK; }

HRESULT DrawInfo::SetResourceTexture(UINT32 index, ResourceTexture* texture) {
    if (index >= 16) return E_INVALIDARG;
    if (textures_.size() <= index) textures_.resize(index + 1, nullptr);
    if (texture) texture->AddRef();
    if (textures_[index]) textures_[index]->Release();
    textures_[index] = texture;
    return S_OK;
}

// ---- ResourceTexture -----------------------------------------------------------

ULONG ResourceTexture::Release() {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
}

namespace {

// Copies the box [lo, hi) of texels from data (rows `stride` bytes apart)
// into texels, converting 8-bit values to 0..1 floats.
HRESULT CopyTexels(std::vector<float>& texels, const ResourceTextureProperties& p, const UINT32 lo[2],
                   const UINT32 hi[2], const BYTE* data, UINT32 stride, UINT32 dataSize) {
    const UINT32 w = p.extents[0], ch = p.channelDepth;
    const UINT32 texelBytes = ch * (p.precision == BufferPrecision::U8 ? 1 : 4);
    const UINT32 rows = hi[1] - lo[1], cols = hi[0] - lo[0];
    if (!data || cols == 0 || rows == 0) return E_INVALIDARG;
    if (uint64_t(stride) < uint64_t(cols) * texelBytes) return E_INVALIDARG;
    if (uint64_t(dataSize) < uint64_t(stride) * (rows - 1) + uint64_t(cols) * texelBytes) return E_INVALIDARG;
    for (UINT32 y = 0; y < rows; ++y) {
        const BYTE* row = data + size_t(y) * stride;
        float* out = &texels[(size_t(lo[1] + y) * w + lo[0]) * ch];
        for (UINT32 i = 0; i < cols * ch; ++i) {
            if (p.precision == BufferPrecision::U8) {
                out[i] = row[i] / 255.0f;
            } else {
                std::memcpy(&out[i], row + size_t(i) * 4, 4);
            }
        }
    }
    return S_OK;
}

}  // namespace

HRESULT ResourceTexture::Update(const UINT32* minimumExtents, const UINT32* maximumExtents, const UINT32* strides,
                                UINT32 dimensions, const BYTE* data, UINT32 dataCount) {
    if (!minimumExtents || !maximumExtents || dimensions != props_.dimensions) return E_INVALIDARG;
    const UINT32 lo[2] = {minimumExtents[0], dimensions > 1 ? minimumExtents[1] : 0};
    const UINT32 hi[2] = {maximumExtents[0], dimensions > 1 ? maximumExtents[1] : 1};
    if (hi[0] > Width() || hi[1] > Height() || lo[0] >= hi[0] || lo[1] >= hi[1]) return E_INVALIDARG;
    const UINT32 texelBytes = Channels() * (props_.precision == BufferPrecision::U8 ? 1 : 4);
    const UINT32 stride = strides && dimensions > 1 ? strides[0] : (hi[0] - lo[0]) * texelBytes;
    return CopyTexels(texels_, props_, lo, hi, data, stride, dataCount);
}

void ResourceTexture::Sample(float u, float v, float* out) const {
    const UINT32 w = Width(), h = Height(), ch = Channels();
    const float fx = std::clamp(u, 0.0f, 1.0f) * float(w) - 0.5f, fy = std::clamp(v, 0.0f, 1.0f) * float(h) - 0.5f;
    const int32_t x0 = std::clamp(int32_t(std::floor(fx)), 0, int32_t(w) - 1);
    const int32_t y0 = std::clamp(int32_t(std::floor(fy)), 0, int32_t(h) - 1);
    const int32_t x1 = std::min(x0 + 1, int32_t(w) - 1), y1 = std::min(y0 + 1, int32_t(h) - 1);
    const float tx = std::clamp(fx - float(x0), 0.0f, 1.0f), ty = std::clamp(fy - float(y0), 0.0f, 1.0f);
    for (UINT32 c = 0; c < ch; ++c) {
        const float a = Texel(UINT32(x0), UINT32(y0))[c], b = Texel(UINT32(x1), UINT32(y0))[c];
        const float d = Texel(UINT32(x0), UINT32(y1))[c], e = Texel(UINT32(x1), UINT32(y1))[c];
        out[c] = (a + (b - a) * tx) * (1 - ty) + (d + (e - d) * tx) * ty;
    }
}

// ---- graph nodes made from effects -------------------------------------------

class EffectNode final : public ITransformNode {
public:
    explicit EffectNode(EffectPtr e) : effect(std::move(e)) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (!out) return E_INVALIDARG;
        if (iid == IID_ITransformNode || iid == IID_IUnknownBase) {
            *out = static_cast<ITransformNode*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    UINT32 GetInputCount() const override { return effect->GetInputCount(); }
    EffectPtr effect;

private:
    ~EffectNode() = default;
    ULONG refs_ = 1;
};

namespace {

IDrawTransform* AsDraw(ITransformNode* n) {
    void* p = nullptr;
    if (n && SUCCEEDED(n->QueryInterface(IID_IDrawTransform, &p)) && p) {
        static_cast<IDrawTransform*>(p)->Release();
        return static_cast<IDrawTransform*>(p);
    }
    return nullptr;
}

}  // namespace

// ---- TransformGraph -----------------------------------------------------------

TransformGraph::NodeEntry* TransformGraph::Find(ITransformNode* n) {
    for (auto& e : nodes_)
        if (e.node == n) return &e;
    return nullptr;
}

bool TransformGraph::NodeInput(ITransformNode* node, UINT32 index, int* effectInput, ITransformNode** from) const {
    for (const auto& e : nodes_) {
        if (e.node != node || index >= e.inputs.size()) continue;
        const Source& s = e.inputs[index];
        if (effectInput) *effectInput = s.effectInput;
        if (from) *from = s.node;
        return s.effectInput >= 0 || s.node;
    }
    return false;
}

EffectPtr EffectOfNode(ITransformNode* node) {
    return node && !AsDraw(node) ? static_cast<EffectNode*>(node)->effect : nullptr;
}

HRESULT TransformGraph::AddNode(ITransformNode* node) {
    if (!node || Find(node)) return E_INVALIDARG;
    NodeEntry e;
    e.node = node;
    node->AddRef();
    e.inputs.resize(node->GetInputCount());
    if (AsDraw(node)) e.drawInfo = new DrawInfo();
    nodes_.push_back(std::move(e));
    changed_ = true;
    return S_OK;
}

HRESULT TransformGraph::RemoveNode(ITransformNode* node) {
    auto it = std::find_if(nodes_.begin(), nodes_.end(), [&](const NodeEntry& e) { return e.node == node; });
    if (it == nodes_.end()) return E_INVALIDARG;
    for (auto& e : nodes_)
        for (auto& s : e.inputs)
            if (s.node == node) s = Source{};
    if (output_ == node) output_ = nullptr;
    if (it->drawInfo) it->drawInfo->Release();
    it->node->Release();
    nodes_.erase(it);
    changed_ = true;
    return S_OK;
}

HRESULT TransformGraph::SetOutputNode(ITransformNode* node) {
    if (!Find(node)) return E_INVALIDARG;
    output_ = node;
    passthrough_ = -1;
    changed_ = true;
    return S_OK;
}

HRESULT TransformGraph::ConnectNode(ITransformNode* from, ITransformNode* to, UINT32 index) {
    NodeEntry* t = Find(to);
    if (!Find(from) || !t || index >= t->inputs.size() || from == to) return E_INVALIDARG;
    t->inputs[index] = Source{-1, from};
    changed_ = true;
    return S_OK;
}

HRESULT TransformGraph::ConnectToEffectInput(UINT32 effectInput, ITransformNode* node, UINT32 index) {
    NodeEntry* t = Find(node);
    if (!t || index >= t->inputs.size() || effectInput >= inputCount_) return E_INVALIDARG;
    t->inputs[index] = Source{int(effectInput), nullptr};
    changed_ = true;
    return S_OK;
}

HRESULT TransformGraph::SetSingleTransformNode(ITransformNode* node) {
    if (!node) return E_INVALIDARG;
    Clear();
    HRESULT hr = AddNode(node);
    if (FAILED(hr)) return hr;
    NodeEntry* e = Find(node);
    for (UINT32 i = 0; i < e->inputs.size(); ++i) {
        if (i >= inputCount_) return E_INVALIDARG;
        e->inputs[i] = Source{int(i), nullptr};
    }
    return SetOutputNode(node);
}

HRESULT TransformGraph::SetPassthroughGraph(UINT32 effectInput) {
    if (effectInput >= inputCount_) return E_INVALIDARG;
    Clear();
    passthrough_ = int(effectInput);
    return S_OK;
}

void TransformGraph::Clear() {
    for (auto& e : nodes_) {
        if (e.drawInfo) e.drawInfo->Release();
        e.node->Release();
    }
    nodes_.clear();
    output_ = nullptr;
    passthrough_ = -1;
    changed_ = true;
}

// ---- EffectContext ------------------------------------------------------------

ULONG EffectContext::Release() {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
}

HRESULT EffectContext::LoadPixelShader(const GUID& id, const BYTE* data, UINT32 size) {
    std::string kernel;
    if (!data || size == 0 || !ParseShaderManifest(data, size, &kernel) || !FindKernel(kernel))
        return D2DERR_SHADER_COMPILE_FAILED;
    factory_->AddShader(id, kernel);
    return S_OK;
}

bool EffectContext::IsShaderLoaded(const GUID& id) const { return factory_->FindShader(id, nullptr); }

HRESULT EffectContext::CreateEffect(const GUID& clsid, EffectPtr* effect) {
    if (!effect) return E_INVALIDARG;
    HRESULT hr = S_OK;
    *effect = factory_->CreateEffect(clsid, &hr);
    return hr;
}

HRESULT EffectContext::CreateTransformNodeFromEffect(const EffectPtr& effect, ITransformNode** node) {
    if (!node) return E_INVALIDARG;
    *node = nullptr;
    if (!effect) return E_INVALIDARG;
    *node = new EffectNode(effect);
    return S_OK;
}

HRESULT EffectContext::CreateResourceTexture(const GUID*, const ResourceTextureProperties& props, const BYTE* data,
                                             const UINT32* strides, UINT32 dataSize, ResourceTexture** texture) {
    if (!texture) return E_INVALIDARG;
    *texture = nullptr;
    const UINT32 h = props.dimensions > 1 ? props.extents[1] : 1;
    if (props.dimensions < 1 || props.dimensions > 2 || props.extents[0] == 0 || h == 0 ||
        (props.channelDepth != 1 && props.channelDepth != 4) ||
        (props.precision != BufferPrecision::U8 && props.precision != BufferPrecision::F32) ||
        uint64_t(props.extents[0]) * h > (1u << 26))
        return E_INVALIDARG;
    auto* t = new ResourceTexture();
    t->props_ = props;
    t->texels_.assign(size_t(props.extents[0]) * h * props.channelDepth, 0.0f);
    if (data) {
        const UINT32 lo[2] = {0, 0}, hi[2] = {props.extents[0], h};
        const UINT32 texelBytes = props.channelDepth * (props.precision == BufferPrecision::U8 ? 1 : 4);
        const UINT32 stride = strides && props.dimensions > 1 ? strides[0] : props.extents[0] * texelBytes;
        const HRESULT hr = CopyTexels(t->texels_, props, lo, hi, data, stride, dataSize);
        if (FAILED(hr)) {
            t->Release();
            return hr;
        }
    }
    *texture = t;
    return S_OK;
}

bool EffectContext::IsBufferPrecisionSupported(BufferPrecision p) const {
    return p == BufferPrecision::U8 || p == BufferPrecision::F32 ||
           (factory_->Supports16Bit() && (p == BufferPrecision::U16 || p == BufferPrecision::F16));
}

// ---- shader manifests -----------------------------------------------------------

bool ParseShaderManifest(const BYTE* data, size_t size, std::string* kernel) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    constexpr std::string_view prefix = "kernel ";
    if (text.substr(0, prefix.size()) != prefix) return false;
    text.remove_prefix(prefix.size());
    if (text.empty()) return false;
    if (kernel) *kernel = std::string(text);
    return true;
}

std::string MakeShaderManifest(std::string_view kernel) { return "kernel " + std::string(kernel) + "\n"; }

// ---- Factory and registration -----------------------------------------------------

std::shared_ptr<Factory> Factory::Create() { return std::shared_ptr<Factory>(new Factory()); }

namespace {

struct XmlState {
    Factory::Registration reg;
    int depth = 0;
    bool inInputs = false;
    int customOpen = -1;  // index of the open custom property
    bool sawEffect = false;
    bool bad = false;
};

bool ParseType(std::string_view t, PropertyType* out) {
    static const std::pair<std::string_view, PropertyType> types[] = {
        {"string", PropertyType::String},   {"bool", PropertyType::Bool},         {"uint32", PropertyType::UInt32},
        {"int32", PropertyType::Int32},     {"float", PropertyType::Float},       {"vector2", PropertyType::Vector2},
        {"vector3", PropertyType::Vector3}, {"vector4", PropertyType::Vector4},   {"blob", PropertyType::Blob},
        {"enum", PropertyType::Enum},       {"clsid", PropertyType::Clsid},       {"matrix3x2", PropertyType::Matrix3x2},
        {"matrix4x3", PropertyType::Matrix4x3}, {"matrix4x4", PropertyType::Matrix4x4},
        {"matrix5x4", PropertyType::Matrix5x4}, {"iunknown", PropertyType::IUnknown}};
    for (const auto& [n, v] : types)
        if (n == t) {
            *out = v;
            return true;
        }
    return false;
}

void XMLCALL OnStart(void* ud, const XML_Char* name, const XML_Char** attrs) {
    auto* s = static_cast<XmlState*>(ud);
    ++s->depth;
    std::string_view el(name);
    std::map<std::string, std::string> a;
    for (int i = 0; attrs[i]; i += 2) a[attrs[i]] = attrs[i + 1];
    if (s->depth == 1) {
        if (el != "Effect") s->bad = true;
        s->sawEffect = true;
        return;
    }
    if (s->depth == 2 && el == "Inputs") {
        s->inInputs = true;
        return;
    }
    if (s->depth == 3 && s->inInputs && el == "Input") {
        if (a["name"].empty()) s->bad = true;
        s->reg.inputs.push_back(a["name"]);
        return;
    }
    if (el != "Property") return;
    if (s->depth == 2) {
        static const char* system[] = {"DisplayName", "Author", "Category", "Description"};
        const std::string& n = a["name"];
        if (a.count("value") && a["type"] == "string" &&
            std::any_of(std::begin(system), std::end(system), [&](const char* x) { return n == x; })) {
            s->reg.system[n] = a["value"];
            return;
        }
        Factory::PropertyInfo p;
        p.name = n;
        if (n.empty() || !ParseType(a["type"], &p.type)) s->bad = true;
        s->reg.properties.push_back(std::move(p));
        s->customOpen = int(s->reg.properties.size()) - 1;
        return;
    }
    if (s->depth == 3 && s->customOpen >= 0) {
        auto& p = s->reg.properties[size_t(s->customOpen)];
        if (a["name"] == "DisplayName")
            p.displayName = a["value"];
        else
            p.sub[a["name"]] = a["value"];
    }
}

void XMLCALL OnEnd(void* ud, const XML_Char* name) {
    auto* s = static_cast<XmlState*>(ud);
    std::string_view el(name);
    if (s->depth == 2 && el == "Inputs") s->inInputs = false;
    if (s->depth == 2 && el == "Property") s->customOpen = -1;
    --s->depth;
}

}  // namespace

HRESULT Factory::RegisterEffectFromString(const GUID& classId, std::string_view xml, const PropertyBinding* bindings,
                                          UINT32 bindingsCount, EffectFactoryFunction effectFactory) {
    if (!effectFactory || (bindingsCount && !bindings)) return E_INVALIDARG;
    XmlState st;
    XML_Parser p = XML_ParserCreate("UTF-8");
    if (!p) return E_OUTOFMEMORY;
    XML_SetUserData(p, &st);
    XML_SetElementHandler(p, OnStart, OnEnd);
    const bool ok = XML_Parse(p, xml.data(), int(xml.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(p);
    if (!ok || st.bad || !st.sawEffect) return E_INVALIDARG;
    // Every binding must name a declared property, once.
    for (UINT32 i = 0; i < bindingsCount; ++i) {
        const PropertyBinding& b = bindings[i];
        if (!b.propertyName || (!b.setFunction && !b.getFunction)) return E_INVALIDARG;
        auto it = std::find_if(st.reg.properties.begin(), st.reg.properties.end(),
                               [&](const PropertyInfo& pi) { return pi.name == b.propertyName; });
        if (it == st.reg.properties.end() || it->binding >= 0) return E_INVALIDARG;
        it->binding = int(i);
    }
    st.reg.bindings.assign(bindings, bindings + bindingsCount);
    st.reg.create = effectFactory;
    std::lock_guard lock(mutex_);
    auto& slot = registrations_[classId];
    st.reg.count = slot.count + 1;
    slot = std::move(st.reg);
    return S_OK;
}

HRESULT Factory::UnregisterEffect(const GUID& classId) {
    std::lock_guard lock(mutex_);
    auto it = registrations_.find(classId);
    if (it == registrations_.end()) return D2DERR_EFFECT_IS_NOT_REGISTERED;
    if (--it->second.count <= 0) registrations_.erase(it);
    return S_OK;
}

bool Factory::IsRegistered(const GUID& classId) const {
    std::lock_guard lock(mutex_);
    return registrations_.count(classId) != 0;
}

const Factory::Registration* Factory::FindRegistration(const GUID& classId) const {
    std::lock_guard lock(mutex_);
    auto it = registrations_.find(classId);
    return it == registrations_.end() ? nullptr : &it->second;
}

bool Factory::FindShader(const GUID& id, std::string* kernel) const {
    std::lock_guard lock(mutex_);
    auto it = shaders_.find(id);
    if (it == shaders_.end()) return false;
    if (kernel) *kernel = it->second;
    return true;
}

void Factory::AddShader(const GUID& id, std::string kernel) {
    std::lock_guard lock(mutex_);
    shaders_[id] = std::move(kernel);
}

EffectPtr Factory::CreateEffect(const GUID& classId, HRESULT* hr) {
    HRESULT dummy;
    if (!hr) hr = &dummy;
    if (EffectPtr e = CreateBuiltinEffect(classId)) {
        *hr = S_OK;
        return e;
    }
    Registration reg;
    {
        std::lock_guard lock(mutex_);
        auto it = registrations_.find(classId);
        if (it == registrations_.end()) {
            *hr = D2DERR_EFFECT_IS_NOT_REGISTERED;
            return nullptr;
        }
        reg = it->second;
    }
    IUnknownBase* created = nullptr;
    *hr = reg.create(&created);
    if (FAILED(*hr) || !created) {
        if (SUCCEEDED(*hr)) *hr = E_OUTOFMEMORY;
        return nullptr;
    }
    auto effect = std::make_shared<CustomEffect>(shared_from_this(), reg);
    *hr = effect->Init(created);
    if (FAILED(*hr)) return nullptr;
    *hr = S_OK;  // S_FALSE from Initialize (nothing placed) still makes an effect
    return effect;
}

// ---- CustomEffect ------------------------------------------------------------------

namespace {
std::atomic<uint64_t> g_generation{1};

// Feeds a node made from an effect with one of the graph's sources.
class GraphSourceImage final : public Image {
public:
    GraphSourceImage(CustomEffect* owner, int input, ITransformNode* node) : owner_(owner), input_(input), node_(node) {}
    RectL Bounds() override { return owner_->SourceBounds(input_, node_); }
    void Render(Tile& t) override { owner_->RenderSource(input_, node_, t); }

private:
    CustomEffect* owner_;
    int input_;
    ITransformNode* node_;
};

constexpr int kMaxGraphDepth = 64;

// The draw information's textures by slot, empty slots null, up to the last
// slot that holds one.
std::vector<const ResourceTexture*> TexturesBySlot(const DrawInfo& info) {
    std::vector<const ResourceTexture*> out;
    for (UINT32 i = 0; i < 16; ++i)
        if (info.Texture(i)) out.resize(i + 1, nullptr), out[i] = info.Texture(i);
    return out;
}
}  // namespace

uint64_t NextDrawGeneration() { return ++g_generation; }

CustomEffect::CustomEffect(FactoryPtr factory, const Factory::Registration& reg)
    : Effect(uint32_t(reg.inputs.size())), factory_(std::move(factory)), reg_(reg) {
    for (const auto& p : reg_.properties) store_.emplace_back(PropertySize(p.type), 0);
}

HRESULT CustomEffect::Init(IUnknownBase* created) {
    void* p = nullptr;
    HRESULT hr = created->QueryInterface(IID_IEffectImpl, &p);
    created->Release();
    if (FAILED(hr) || !p) return FAILED(hr) ? hr : E_NOINTERFACE;
    impl_ = static_cast<IEffectImpl*>(p);
    context_ = new EffectContext(factory_.get());
    graph_ = new TransformGraph(uint32_t(reg_.inputs.size()));
    return impl_->Initialize(context_, graph_);
}

CustomEffect::~CustomEffect() {
    delete graph_;  // releases the nodes (and the implementation's own transform)
    if (impl_) impl_->Release();
    if (context_) context_->Release();
}

std::string CustomEffect::GetPropertyName(uint32_t index) const {
    return index < reg_.properties.size() ? reg_.properties[index].name : std::string();
}

HRESULT CustomEffect::SetValue(uint32_t index, PropertyType, const void* data, uint32_t size) {
    if (index >= reg_.properties.size()) return D2DERR_INVALID_PROPERTY;
    const auto& pi = reg_.properties[index];
    if (pi.binding >= 0) {
        const auto& b = reg_.bindings[size_t(pi.binding)];
        if (!b.setFunction) return E_INVALIDARG;
        const HRESULT hr = b.setFunction(impl_, static_cast<const BYTE*>(data), size);
        if (SUCCEEDED(hr)) dirty_ = true;
        return hr;
    }
    const uint32_t want = PropertySize(pi.type);
    if (!data || (want ? size != want : size == 0)) return E_INVALIDARG;
    store_[index].assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    dirty_ = true;
    return S_OK;
}

HRESULT CustomEffect::GetValue(uint32_t index, PropertyType, void* data, uint32_t size) const {
    if (index >= reg_.properties.size()) return D2DERR_INVALID_PROPERTY;
    const auto& pi = reg_.properties[index];
    if (pi.binding >= 0) {
        const auto& b = reg_.bindings[size_t(pi.binding)];
        if (!b.getFunction) return E_INVALIDARG;
        UINT32 actual = 0;
        return b.getFunction(impl_, static_cast<BYTE*>(data), size, &actual);
    }
    if (!data || size < store_[index].size()) return E_INVALIDARG;
    std::memcpy(data, store_[index].data(), store_[index].size());
    return S_OK;
}

void CustomEffect::GiveDrawInfos() {
    // A changed graph is planned again: every draw transform gets its draw
    // information anew.
    if (graph_->changed_) {
        graph_->changed_ = false;
        for (auto& e : graph_->nodes_) e.drawInfoGiven = false;
    }
    for (auto& e : graph_->nodes_) {
        if (!e.drawInfo || e.drawInfoGiven) continue;
        e.drawInfoGiven = true;
        const HRESULT hr = AsDraw(e.node)->SetDrawInfo(e.drawInfo);
        if (FAILED(hr)) status_ = hr;
    }
}

void CustomEffect::Prepare() {
    status_ = S_OK;
    GiveDrawInfos();
    const HRESULT hr = impl_->PrepareForRender(dirty_ ? ChangeType::Properties : ChangeType::None);
    dirty_ = false;
    if (FAILED(hr)) status_ = hr;
    GiveDrawInfos();
    if (!graph_->HasOutput()) status_ = D2DERR_INVALID_GRAPH_CONFIGURATION;
    PlanPixelRoute();
    // Nodes made from effects read the graph's sources through proxies.
    for (auto& e : graph_->nodes_) {
        if (e.drawInfo) continue;
        auto* en = static_cast<EffectNode*>(e.node);
        for (uint32_t i = 0; i < e.inputs.size(); ++i)
            en->effect->SetInput(i, std::make_shared<GraphSourceImage>(this, e.inputs[i].effectInput, e.inputs[i].node));
    }
}

void CustomEffect::PlanPixelRoute() {
    pixelRow_ = nullptr;
    if (FAILED(status_.load()) || graph_->nodes_.size() != 1 || inputs_.size() < 1 || !inputs_[0]) return;
    const auto& e = graph_->nodes_[0];
    if (e.node != graph_->output_ || !e.drawInfo || !e.drawInfo->HasShader() || e.inputs.size() != 1 ||
        e.inputs[0].effectInput != 0)
        return;
    std::string name;
    if (!factory_->FindShader(e.drawInfo->Shader(), &name)) return;
    const PixelRowFn row = FindPixelRow(name);
    if (!row) return;
    // The transform must ask for exactly what it is asked to give.
    IDrawTransform* t = AsDraw(e.node);
    const RectL probes[2] = {{0, 0, 1, 1}, {-7, 3, 250, 9}};
    for (const RectL& p : probes) {
        RectL need{};
        if (FAILED(t->MapOutputRectToInputRects(&p, &need, 1)) || !(need == p)) return;
    }
    pixelTextures_ = TexturesBySlot(*e.drawInfo);
    pixelArgs_ = PixelRowArgs{};
    pixelArgs_.constants = e.drawInfo->Constants().data();
    pixelArgs_.constantSize = e.drawInfo->Constants().size();
    pixelArgs_.textures = pixelTextures_.data();
    pixelArgs_.textureCount = UINT32(pixelTextures_.size());
    pixelArgs_.inputBounds = inputs_[0]->Bounds();
    pixelRow_ = row;
}

Image* CustomEffect::PerPixelInput() {
    Bounds();
    return pixelRow_ ? inputs_[0].get() : nullptr;
}

void CustomEffect::ApplyRow(float* px, int32_t count, int32_t x, int32_t y) const {
    if (pixelRow_) pixelRow_(pixelArgs_, px, count, x, y);
}

RectL CustomEffect::SourceBounds(int effectInput, ITransformNode* node) {
    if (effectInput >= 0) return InputBounds(uint32_t(effectInput));
    if (!node) return {};
    auto it = nodeBounds_.find(node);
    return it != nodeBounds_.end() ? it->second : RectL{};
}

void CustomEffect::RenderSource(int effectInput, ITransformNode* node, Tile& t) {
    if (effectInput >= 0) {
        RenderInput(uint32_t(effectInput), t.rect, t);
        return;
    }
    std::fill(t.px.begin(), t.px.end(), 0.0f);
    if (node) EvalNode(node, t, 0);
}

RectL CustomEffect::NodeBounds(ITransformNode* node, int depth) {
    auto* e = graph_->Find(node);
    if (!e || depth > kMaxGraphDepth) {
        status_ = D2DERR_INVALID_GRAPH_CONFIGURATION;
        return {};
    }
    std::vector<RectL> ins(e->inputs.size()), opaque(e->inputs.size());
    for (size_t i = 0; i < e->inputs.size(); ++i) {
        const auto& s = e->inputs[i];
        if (s.node) ins[i] = NodeBounds(s.node, depth + 1);
        else if (s.effectInput >= 0) ins[i] = InputBounds(uint32_t(s.effectInput));
        else status_ = D2DERR_INVALID_GRAPH_CONFIGURATION;  // an unconnected input
    }
    RectL out{};
    if (e->drawInfo) {
        RectL opaqueOut{};
        const HRESULT hr = AsDraw(node)->MapInputRectsToOutputRect(ins.data(), opaque.data(), UINT32(ins.size()),
                                                                   &out, &opaqueOut);
        if (FAILED(hr)) {
            status_ = hr;
            out = {};
        }
    } else {
        out = static_cast<EffectNode*>(node)->effect->Bounds();
    }
    nodeBounds_[node] = out;
    return out;
}

RectL CustomEffect::Bounds() {
    const uint64_t g = g_generation.load();
    if (g == generation_) return bounds_;
    generation_ = g;
    Prepare();
    nodeBounds_.clear();
    if (graph_->passthrough_ >= 0) bounds_ = InputBounds(uint32_t(graph_->passthrough_));
    else if (graph_->output_) bounds_ = NodeBounds(graph_->output_, 0);
    else bounds_ = {};
    return bounds_;
}

void CustomEffect::EvalNode(ITransformNode* node, Tile& t, int depth) {
    auto* e = graph_->Find(node);
    if (!e || depth > kMaxGraphDepth) return;
    if (!e->drawInfo) {
        RenderImage(static_cast<EffectNode*>(node)->effect.get(), t);
        return;
    }
    const size_t n = e->inputs.size();
    std::vector<RectL> rects(n);
    std::vector<Tile> tiles(n);
    std::vector<const Tile*> ptrs(n);
    if (n && FAILED(AsDraw(node)->MapOutputRectToInputRects(&t.rect, rects.data(), UINT32(n)))) {
        status_ = E_INVALIDARG;
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        tiles[i].Reset(rects[i]);
        const auto& s = e->inputs[i];
        if (!rects[i].Empty()) {
            if (s.node) EvalNode(s.node, tiles[i], depth + 1);
            else if (s.effectInput >= 0) RenderInput(uint32_t(s.effectInput), rects[i], tiles[i]);
        }
        ptrs[i] = &tiles[i];
    }
    std::string name;
    KernelFn k = nullptr;
    if (e->drawInfo->HasShader() && factory_->FindShader(e->drawInfo->Shader(), &name)) k = FindKernel(name);
    if (!k) {
        status_ = D2DERR_INVALID_GRAPH_CONFIGURATION;
        return;
    }
    KernelArgs a;
    a.constants = e->drawInfo->Constants().data();
    a.constantSize = e->drawInfo->Constants().size();
    a.inputs = ptrs.data();
    a.inputCount = UINT32(n);
    std::vector<RectL> extents(n);
    for (size_t i = 0; i < n; ++i) {
        const auto& s = e->inputs[i];
        extents[i] = s.node ? SourceBounds(-1, s.node) : s.effectInput >= 0 ? InputBounds(uint32_t(s.effectInput)) : RectL{};
    }
    a.inputBounds = extents.data();
    const std::vector<const ResourceTexture*> textures = TexturesBySlot(*e->drawInfo);
    a.textures = textures.data();
    a.textureCount = UINT32(textures.size());
    a.out = &t;
    k(a);
}

void CustomEffect::Render(Tile& out) {
    std::fill(out.px.begin(), out.px.end(), 0.0f);
    Bounds();
    if (FAILED(status_.load())) return;
    if (graph_->passthrough_ >= 0) {
        RenderInput(uint32_t(graph_->passthrough_), out.rect, out);
        return;
    }
    EvalNode(graph_->output_, out, 0);
}

}  // namespace gfx

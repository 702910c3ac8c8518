#include "common/pimage/layers/em_multi_layer_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/layers/adjustment_strings.h"
#include "common/pimage/layers/blend_image.h"
// The document itself: its size, archive folder and layer list, selection,
// list editing and naming, the temporary layer and copies of the document.

using Guard = std::lock_guard<std::recursive_mutex>;

CEMMultiLayerManager::CEMMultiLayerManager(std::filesystem::path baseFolder) : m_baseFolder(std::move(baseFolder)) {}

CEMMultiLayerManager::~CEMMultiLayerManager() { RemoveAllLayers(); }

std::filesystem::path CEMMultiLayerManager::GetArchiveFolder() {
    Guard g(m_lock);
    if (m_archiveFolder.empty() && !m_baseFolder.empty()) {
        std::error_code ec;
        const std::filesystem::path root = m_baseFolder / "LayerArchive";
        std::filesystem::create_directories(root, ec);
        std::random_device rd;
        for (int attempt = 0; attempt < 64 && m_archiveFolder.empty(); ++attempt) {
            char name[16];
            std::snprintf(name, sizeof name, "QEL%04X", static_cast<unsigned>(rd() & 0xFFFF));
            const std::filesystem::path candidate = root / name;
            if (std::filesystem::create_directory(candidate, ec) && !ec) m_archiveFolder = candidate;
        }
    }
    return m_archiveFolder;
}

void CEMMultiLayerManager::DeleteArchiveFiles() {
    Guard g(m_lock);
    std::error_code ec;
    for (const auto& l : m_layers)
        if (l && l->HasArchive()) std::filesystem::remove(l->GetArchiveFileName(), ec);
    if (!m_archiveFolder.empty()) std::filesystem::remove(m_archiveFolder, ec);
}

void CEMMultiLayerManager::RemoveAllLayers() {
    Guard g(m_lock);
    DeleteArchiveFiles();
    m_layers.clear();
    // The temporary layer went with the others: a later removal must not
    // delete whatever layer comes to stand at its old index.
    m_temporaryIndex = -1;
    m_savedVisibility.clear();
    m_solo = 0;
    ClearCaches();
}

void CEMMultiLayerManager::Reset() {
    Guard g(m_lock);
    m_sourcePixelFormat = 0;
    m_sourceImage = CDIBPtr();
    m_storedWidth = 0;
    m_storedHeight = 0;
    RemoveAllLayers();
}

void CEMMultiLayerManager::SetSourceImage(const CDIBPtr& image) {
    Guard g(m_lock);
    m_sourceImage = image;
}

CDIBPtr CEMMultiLayerManager::GetSourceImage() const {
    Guard g(m_lock);
    return m_sourceImage;
}

void CEMMultiLayerManager::SetDocumentSize(int width, int height) {
    Guard g(m_lock);
    m_storedWidth = width;
    m_storedHeight = height;
}

sys::SIZE CEMMultiLayerManager::GetDocumentSize() const {
    Guard g(m_lock);
    if (m_storedWidth != 0 && m_storedHeight != 0) return sys::SIZE{m_storedWidth, m_storedHeight};
    return ComputeDocumentSize();
}

sys::SIZE CEMMultiLayerManager::ComputeDocumentSize() const {
    Guard g(m_lock);
    bool found = false;
    sys::SIZE size{0, 0};
    for (const auto& layer : m_layers) {
        CDIBPtr image = layer ? layer->GetImage(0) : CDIBPtr();
        if (!image) continue;
        if (m_sizeMode == 1) return sys::SIZE{image->GetWidth(), image->GetHeight()};
        if (!found) size = sys::SIZE{image->GetWidth(), image->GetHeight()};
        size.cx = std::min<sys::LONG>(size.cx, image->GetWidth());
        size.cy = std::min<sys::LONG>(size.cy, image->GetHeight());
        found = true;
    }
    return size;
}

int CEMMultiLayerManager::GetLayerCount() const {
    Guard g(m_lock);
    return static_cast<int>(m_layers.size());
}

CEMLayerPtr CEMMultiLayerManager::GetLayer(int index) const {
    Guard g(m_lock);
    return Valid(index) ? m_layers[static_cast<std::size_t>(index)] : nullptr;
}

int CEMMultiLayerManager::IndexOfLayer(const CEMLayerPtr& layer) const {
    Guard g(m_lock);
    if (!layer) return -1;
    for (std::size_t i = 0; i < m_layers.size(); ++i)
        if (m_layers[i] == layer) return static_cast<int>(i);
    return -1;
}

std::vector<std::int32_t> CEMMultiLayerManager::GetLayerTypes() const {
    Guard g(m_lock);
    std::vector<std::int32_t> types;
    for (const auto& l : m_layers) types.push_back(l ? l->GetLayerTypeId() : 0);
    return types;
}

int CEMMultiLayerManager::InsertLayer(const CEMLayerPtr& layer, int index) {
    Guard g(m_lock);
    if (!layer) return -1;  // the list holds layers only
    index = std::clamp(index, 0, static_cast<int>(m_layers.size()));
    m_layers.insert(m_layers.begin() + index, layer);
    Changed(index, 0);
    return index;
}

// ---- selection ----

int CEMMultiLayerManager::GetActiveLayerIndex() const {
    Guard g(m_lock);
    for (int i = static_cast<int>(m_layers.size()) - 1; i >= 0; --i)
        if (m_layers[static_cast<std::size_t>(i)] && m_layers[static_cast<std::size_t>(i)]->IsSelected()) return i;
    return -1;
}

CEMLayerPtr CEMMultiLayerManager::GetActiveLayer() const {
    Guard g(m_lock);
    return GetLayer(GetActiveLayerIndex());
}

void CEMMultiLayerManager::DeselectAllLayers() {
    Guard g(m_lock);
    for (auto& l : m_layers)
        if (l) l->SetSelected(false);
}

void CEMMultiLayerManager::SelectLayer(const CEMLayerPtr& layer, std::int32_t target) {
    Guard g(m_lock);
    if (!layer) return;
    DeselectAllLayers();
    layer->SetSelected(true);
    layer->SetEditTarget(target);
    m_editTarget = target;
}

bool CEMMultiLayerManager::SelectLayerAt(int index, std::int32_t target) {
    Guard g(m_lock);
    if (!Valid(index)) return false;
    SelectLayer(m_layers[static_cast<std::size_t>(index)], target);
    return true;
}

void CEMMultiLayerManager::SelectTopLayer() {
    Guard g(m_lock);
    if (!m_layers.empty()) SelectLayer(m_layers.back(), 0);
}

void CEMMultiLayerManager::SelectAllLayers(std::int32_t target) {
    SelectLayersByIndex({}, target);
    Guard g(m_lock);
    for (auto& l : m_layers) {
        if (!l) continue;
        l->SetSelected(true);
        l->SetEditTarget(target);
    }
}

void CEMMultiLayerManager::SelectLayersByIndex(const std::vector<int>& indices, std::int32_t target) {
    Guard g(m_lock);
    DeselectAllLayers();
    for (std::size_t i = 0; i < m_layers.size(); ++i) {
        if (!m_layers[i] || std::find(indices.begin(), indices.end(), static_cast<int>(i)) == indices.end()) continue;
        m_layers[i]->SetSelected(true);
        m_layers[i]->SetEditTarget(target);
    }
    m_editTarget = target;
}

void CEMMultiLayerManager::SelectLayersByHandle(const std::vector<CEMLayerPtr>& layers,
                                                const std::vector<std::int32_t>& targets) {
    Guard g(m_lock);
    DeselectAllLayers();
    for (std::size_t k = 0; k < layers.size(); ++k) {
        if (IndexOfLayer(layers[k]) < 0) continue;
        layers[k]->SetSelected(true);
        layers[k]->SetEditTarget(k < targets.size() ? targets[k] : 0);
    }
    if (!targets.empty()) m_editTarget = targets.back();
}

bool CEMMultiLayerManager::AreAllPixelLayersSelected() const {
    Guard g(m_lock);
    for (const auto& l : m_layers)
        if (l && !l->IsTextLayer() && !l->IsAdjustmentLayer() && !l->IsSelected()) return false;
    return true;
}

std::vector<int> CEMMultiLayerManager::GetSelectedLayerIndices() const {
    Guard g(m_lock);
    std::vector<int> out;
    for (std::size_t i = 0; i < m_layers.size(); ++i)
        if (m_layers[i] && m_layers[i]->IsSelected()) out.push_back(static_cast<int>(i));
    return out;
}

int CEMMultiLayerManager::CountSelectedLayers() const { return static_cast<int>(GetSelectedLayerIndices().size()); }

// ---- list editing ----

namespace {

CDIBPtr ClearedDIB(int width, int height, int bpp, bool grey = false) {
    CDIBPtr dib = GetDIBFactory()->GetDIB(width, height, bpp, 0, nullptr, nullptr, grey);
    if (!dib) return {};
    for (int r = 0; r < height; ++r) std::memset(dib->GetScanLine(r), 0, static_cast<std::size_t>(dib->GetStride()));
    return dib;
}

bool HasAlpha(const CDIBPtr& dib) { return dib && (dib->GetBitCount() == 32 || dib->GetBitCount() == 64); }

// Desaturates a 32- or 64-bit image in place (luminance weights).
void Desaturate(const CDIBPtr& dib) {
    const int w = dib->GetWidth(), h = dib->GetHeight();
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = dib->GetScanLine(y);
        if (dib->GetBitCount() == 32) {
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = row + x * 4;
                const auto v = static_cast<std::uint8_t>((p[0] * 114 + p[1] * 587 + p[2] * 299 + 500) / 1000);
                p[0] = p[1] = p[2] = v;
            }
        } else {
            auto* p16 = reinterpret_cast<std::uint16_t*>(row);
            for (int x = 0; x < w; ++x) {
                std::uint16_t* p = p16 + x * 4;
                const auto v = static_cast<std::uint16_t>((p[0] * 114u + p[1] * 587u + p[2] * 299u + 500u) / 1000u);
                p[0] = p[1] = p[2] = v;
            }
        }
    }
}

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(b, e - b + 1);
}

}  // namespace

void CEMMultiLayerManager::DesaturateForGreyDocument(const CDIBPtr& image) const {
    if (IsGreyscaleDocument() && HasAlpha(image)) Desaturate(image);
}

int CEMMultiLayerManager::InsertLayer(const CDIBPtr& imageIn, int position, bool keepSize, float sx, float sy,
                                      std::shared_ptr<LayerCameraSettings> camera) {
    if (!imageIn) return -1;
    Guard g(m_lock);
    const int count = static_cast<int>(m_layers.size());
    if (position == -1) position = GetActiveLayerIndex() + 1;
    if (position < 0 || position > count) return -1;
    auto layer = std::make_shared<CEMLayer>(GetArchiveFolder(), std::move(camera));
    CDIBPtr image = imageIn;
    const CEMLayerPtr reference = GetReferenceLayer();
    CDIBPtr refImage = reference ? reference->GetImage(0) : CDIBPtr();
    if (refImage && !keepSize) {
        const int W = std::max(image->GetWidth(), refImage->GetWidth());
        const int H = std::max(image->GetHeight(), refImage->GetHeight());
        const bool sameSize = image->GetWidth() == W && image->GetHeight() == H;
        const bool sameFormat = image->GetPixelFormat() == refImage->GetPixelFormat() || image->GetBitCount() == 1;
        if (!sameSize || !sameFormat) {
            const bool nonPixel = reference->IsAdjustmentLayer() || reference->IsTextLayer();
            const int bpp = nonPixel ? 32 : refImage->GetBitCount();
            if (CDIBPtr canvas = ClearedDIB(W, H, bpp, refImage->GetPixelFormat() == kDIB_Gray16)) {
                BlendParams p;
                p.mode = 0;
                p.opacity = 100;
                p.alphaMode = 1;
                p.x = 0;
                p.y = H - image->GetHeight();
                CDIBPtr src = image;
                if (src->GetBitCount() != 32 && src->GetBitCount() != 24) src = ConvertDIBToFormat(src, kDIB_BGRA32);
                if (src && BlendImage(canvas, {}, src, {}, p)) image = canvas;
            }
        }
    }
    DesaturateForGreyDocument(image);
    layer->SetImage(image);
    layer->SetName(MakeUniqueLayerName({}, true));
    m_layers.insert(m_layers.begin() + position, layer);
    Changed(position, 0);
    if ((m_storedWidth == 0 || m_storedHeight == 0) && !m_layers.empty()) {
        const sys::SIZE s = ComputeDocumentSize();
        m_storedWidth = s.cx;
        m_storedHeight = s.cy;
    }
    if (sx != 1 || sy != 1) layer->SetTransform(LayerMatrix{sx, 0, 0, sy, 0, 0});
    if (m_storedWidth < image->GetWidth() || m_storedHeight < image->GetHeight()) layer->SetOversize(true);
    return position;
}

int CEMMultiLayerManager::InsertBlankLayer(int index) {
    Guard g(m_lock);
    if (index == -1) index = GetActiveLayerIndex();
    int width = 100, height = 100, bpp = 24;
    bool grey = false;
    if (Valid(index)) {
        const auto& l = m_layers[static_cast<std::size_t>(index)];
        if (CDIBPtr image = l->GetImage(0)) {
            const sys::SIZE s = ComputeDocumentSize();
            width = s.cx;
            height = s.cy;
            bpp = (l->IsAdjustmentLayer() || l->IsTextLayer()) ? 32 : image->GetBitCount();
            // A blank layer over a grey picture is grey too, not a 16-bit
            // colour or a palette bitmap.
            grey = bpp != 32 && (image->GetPixelFormat() == kDIB_Gray16 || image->GetPixelFormat() == kDIB_Gray8);
        }
    }
    CDIBPtr blank = ClearedDIB(width, height, bpp, grey);
    if (!blank) return -1;
    return InsertLayer(blank, std::max(0, index + 1), false, 1, 1, nullptr);
}

int CEMMultiLayerManager::DuplicateLayer(int index) {
    Guard g(m_lock);
    if (!Valid(index)) return -1;
    const auto& source = m_layers[static_cast<std::size_t>(index)];
    CEMLayerPtr copy = source->Duplicate();
    copy->SetName(MakeUniqueLayerName(source->GetName(), true));
    Changed(index + 1, 0);
    m_layers.insert(m_layers.begin() + index + 1, copy);
    return index + 1;
}

int CEMMultiLayerManager::DeleteLayer(int index) {
    Guard g(m_lock);
    if (!Valid(index)) return -1;
    const int a = GetActiveLayerIndex();
    int n = a;
    if (index == a) n = a - 1 <= 0 ? 0 : a - 1;
    else if (index < a) n = a - 1;
    m_layers.erase(m_layers.begin() + index);
    Changed(index, 0);
    if (Valid(n)) SelectLayer(m_layers[static_cast<std::size_t>(n)], 0);
    return n;
}

void CEMMultiLayerManager::MoveLayer(int from, int to) {
    Guard g(m_lock);
    if (!Valid(from)) return;
    CEMLayerPtr layer = m_layers[static_cast<std::size_t>(from)];
    m_layers.erase(m_layers.begin() + from);
    to = std::clamp(to, 0, static_cast<int>(m_layers.size()));
    m_layers.insert(m_layers.begin() + to, layer);
    Changed(std::min(from, to), 0);
}

int CEMMultiLayerManager::MergeDown(int index, const CDIBPtr& mergedImage, const CDIBPtr& mergedMask) {
    Guard g(m_lock);
    if (index < 1 || !Valid(index) || !mergedImage) return index;
    const int a = GetActiveLayerIndex();
    CEMLayerPtr upper = m_layers[static_cast<std::size_t>(index)];
    CEMLayerPtr lower = m_layers[static_cast<std::size_t>(index - 1)];
    lower->SetImage(mergedImage, true);
    lower->SetMask(mergedMask);
    if (index == 1) {
        lower->SetCameraSettings(m_camera);
    } else if (!upper->IsAdjustmentLayer()) {
        auto lc = lower->GetCameraSettings(), uc = upper->GetCameraSettings();
        if (!(lc && uc && *lc == *uc)) lower->SetCameraSettings(nullptr);
    }
    ClearCaches();
    m_layers.erase(m_layers.begin() + index);
    if (a == index) SelectLayer(lower, 0);
    return index - 1;
}

namespace {
// A word of default layer names in the user's language (through the installed
// string lookup), else the English word.
std::string LayerNameWord(unsigned int id, const char* english) {
    std::string word = LoadAdjustmentString(id);
    return word.empty() ? std::string(english) : word;
}
constexpr unsigned int kDefaultLayerWordId = 8833;
constexpr unsigned int kCopyWordId = 8838;
}  // namespace

std::string CEMMultiLayerManager::MakeUniqueLayerName(const std::string& base, bool copy) const {
    Guard g(m_lock);
    std::string pattern;
    if (base.empty()) {
        pattern = LayerNameWord(kDefaultLayerWordId, kDefaultLayerWord);
    } else if (copy) {
        const std::string t = Trim(base);
        const std::string s = " " + LayerNameWord(kCopyWordId, kCopyWord);
        const auto pos = t.rfind(s);
        pattern = (pos != std::string::npos && pos > 0) ? t.substr(0, pos + s.size()) : t + s;
    } else {
        pattern = base;
    }
    long best = 0;
    for (const auto& l : m_layers) {
        if (!l) continue;
        const std::string& name = l->GetName();
        if (name.compare(0, pattern.size(), pattern) != 0) continue;
        const std::string rest = name.substr(pattern.size());
        long v = std::strtol(rest.c_str(), nullptr, 10);
        std::string expected;
        if (v < 1) v = 1;
        else expected = std::to_string(v);
        if (Trim(rest) == expected && v > best) best = v;
    }
    return pattern + " " + std::to_string(best + 1);
}

void CEMMultiLayerManager::RenameAdjustmentLayerToDefault(int index) {
    Guard g(m_lock);
    if (!Valid(index)) return;
    const auto& l = m_layers[static_cast<std::size_t>(index)];
    if (!l->IsAdjustmentLayer()) return;
    l->SetName({});
    // The type's display name; a type without one keeps its element name.
    const auto& settings = l->GetAdjustmentSettings();
    std::string name = settings->GetDisplayName();
    if (name.empty()) name = settings->GetTypeName();
    l->SetName(MakeUniqueLayerName(name, false));
}

std::shared_ptr<CEMMultiLayerManager> CEMMultiLayerManager::Clone(int maxWidth, int maxHeight) {
    Guard g(m_lock);
    auto clone = std::make_shared<CEMMultiLayerManager>(m_baseFolder);
    const int w = m_storedWidth, h = m_storedHeight;
    if (w != 0 && h != 0 && !m_layers.empty()) {
        const sys::SIZE s = ComputeDocumentSize();
        m_storedWidth = s.cx;
        m_storedHeight = s.cy;
    }
    int tw = w, th = h;
    if (w != 0 && h != 0) {
        const double scale = std::min(static_cast<double>(maxWidth) / w, static_cast<double>(maxHeight) / h);
        // A bound that is not positive gives no scale: the copy keeps the
        // size. A very small bound still leaves one pixel.
        if (scale > 0) {
            tw = std::max(1, static_cast<int>(w * scale));
            th = std::max(1, static_cast<int>(h * scale));
        }
    }
    for (const auto& l : m_layers) clone->m_layers.push_back(l->CloneResized(tw, th));
    if (m_returnLayer) clone->m_returnLayer = m_returnLayer->CloneResized(tw, th);
    if (m_sourceImage) {
        clone->m_sourceImage = tw > 0 && th > 0 ? ResampleImage(m_sourceImage, tw, th)
                                                : GetDIBFactory()->CloneDIB(m_sourceImage);
    }
    clone->m_sourcePixelFormat = m_sourcePixelFormat;
    clone->m_temporaryIndex = m_temporaryIndex;
    clone->m_editTarget = m_editTarget;
    clone->m_returnTarget = m_returnTarget;
    clone->m_storedWidth = tw;
    clone->m_storedHeight = th;
    return clone;
}

void CEMMultiLayerManager::RasterizeTextLayer(int index, const CDIBPtr& rendered, bool dropEffects) {
    Guard g(m_lock);
    if (!Valid(index) || !rendered || !m_layers[static_cast<std::size_t>(index)]->IsTextLayer()) return;
    const int a = GetActiveLayerIndex();
    CEMLayerPtr text = m_layers[static_cast<std::size_t>(index)];
    // The name the layer shows: its text unless the user renamed it (an
    // empty text keeps the stored name).
    std::string name = text->GetName();
    if (const auto& settings = text->GetTextSettings(); settings && !settings->GetRenamed()) {
        std::string line = settings->GetSingleLineText();
        if (!line.empty()) name = std::move(line);
    }
    CDIBPtr mask = text->GetMask();
    m_layers.erase(m_layers.begin() + index);
    if (InsertLayer(rendered, index, false, 1, 1, nullptr) < 0) {
        m_layers.insert(m_layers.begin() + index, text);  // nothing lost
        return;
    }
    if (mask) SetLayerTarget(mask, index, 1, true);
    const auto& l = m_layers[static_cast<std::size_t>(index)];
    if (!dropEffects) l->EffectValues() = text->EffectValues();
    l->SetName(name);
    l->SetOpacity(text->GetOpacity());
    l->SetBlendMode(text->GetBlendMode());
    l->SetVisible(text->IsVisible());
    l->SetClipped(text->IsClipped());
    l->SetMaskSwitch(text->GetMaskSwitch());
    l->SetMaskFeathering(text->GetMaskFeathering());
    l->SetMaskValueB(text->GetMaskValueB());
    ClearCaches();
    if (a == index) SelectLayer(l, 0);
}

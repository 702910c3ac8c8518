#include "common/pimage/layerfile/legacy_pages.h"

#include <array>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "common/pimage/layers/adjustment_settings.h"
#include "common/pimage/layers/em_multi_layer_manager.h"
#include "common/pimage/text/text_layer_settings.h"
#include "platform/system/eventlog.h"

namespace layerfile {

namespace {

constexpr std::string_view kLayerProperties = "QELLayerProperties";

// The "QELLayerProperties" element: the text's root itself or a child of it.
const qel::CXMLNode* FindLayerProperties(const qel::CXMLParser& doc) {
    const qel::CXMLNode* root = doc.GetRoot();
    if (!root) return nullptr;
    if (root->HasName() && root->GetName() == kLayerProperties) return root;
    return root->FindChild(kLayerProperties);
}

// A child's text as a whole number (as atoi reads it), or the default when
// the child is missing.
std::int32_t IntChild(const qel::CXMLNode* e, std::string_view name, std::int32_t fallback) {
    const qel::CXMLNode* c = e->FindChild(name);
    if (!c) return fallback;
    const long v = std::strtol(c->GetText().c_str(), nullptr, 10);
    return static_cast<std::int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

float RealChild(const qel::CXMLNode* e, std::string_view name, float fallback) {
    const qel::CXMLNode* c = e->FindChild(name);
    if (!c) return fallback;
    const double v = std::strtod(c->GetText().c_str(), nullptr);
    return std::isfinite(v) ? static_cast<float>(v) : fallback;
}

// 0 and 2 stand as they are; every other image type is a layer's pixels.
std::int32_t NormaliseImageType(std::int32_t t) { return t == 0 || t == kLegacyLayerMask ? t : kLegacyLayerPixels; }

// Where a layer page's pixels go: its position, or the top when the position
// lies past the layers there are (pages come bottom first); -1 below 0.
int InsertIndex(const CEMMultiLayerManager& doc, std::int32_t position) {
    if (position < 0) return -1;
    return std::min(position, doc.GetLayerCount());
}

struct LayerFields {
    std::int32_t position = 0, imageType = kLegacyLayerPixels, opacity = 100, visible = 1, clipped = 0, blend = 0,
                 feathering = 0;
    std::string name;
};

// Places the page's pixels or mask as the fields say; false when the page
// cannot be placed.
bool PlacePage(CEMMultiLayerManager* doc, const LayerFields& f, const CDIBPtr& bitmap, bool keepSize, int* index,
               const LayerMatrix* transform) {
    if (f.imageType == kLegacyLayerPixels) {
        const int at = InsertIndex(*doc, f.position);
        if (at < 0 || !bitmap) return false;
        *index = doc->InsertLayer(bitmap, at, keepSize, 1, 1);
        if (*index < 0) return false;
        doc->SetLayerOpacity(*index, f.opacity);
        doc->SetLayerBlendMode(*index, f.blend);
        doc->SetLayerVisible(*index, f.visible != 0);
        doc->SetLayerClipped(*index, f.clipped != 0);
        doc->SetLayerMaskFeathering(*index, f.feathering);
        doc->SetLayerName(f.name, *index);
        if (transform) doc->SetLayerTransform(*index, *transform);
        return true;
    }
    *index = f.position;
    if (f.imageType == kLegacyLayerMask) {
        // A mask belongs to a layer read before it.
        if (!bitmap || f.position < 0 || f.position >= doc->GetLayerCount()) return false;
        doc->AddLayerMaskFromDIB(f.position, bitmap, true);
        doc->SetLayerMaskFeathering(f.position, f.feathering);
    }
    return true;
}

bool LoadPropertiesLayer(const qel::CXMLNode* e, CEMMultiLayerManager* doc, const CDIBPtr& bitmap) {
    LayerFields f;
    f.position = IntChild(e, "Position", 0);
    f.imageType = IntChild(e, "ImageType", kLegacyLayerPixels);
    f.opacity = IntChild(e, "Opacity", 100);
    f.visible = IntChild(e, "Visibility", 1);
    f.clipped = IntChild(e, "Clipped", 0);
    f.blend = IntChild(e, "BlendMode", 0);
    f.feathering = IntChild(e, "MaskFeathering", 0);
    if (const qel::CXMLNode* n = e->FindChild("Name"); n && !DecodeBinaryText(n->GetText(), &f.name)) f.name.clear();
    const LayerMatrix m = {RealChild(e, "Matrix11", 1), RealChild(e, "Matrix12", 0), RealChild(e, "Matrix21", 0),
                           RealChild(e, "Matrix22", 1), RealChild(e, "Matrix31", 0), RealChild(e, "Matrix32", 0)};
    int index = -1;
    if (!PlacePage(doc, f, bitmap, true, &index, &m)) return false;

    const CEMLayerPtr layer = index >= 0 ? doc->GetLayer(index) : nullptr;
    if (const qel::CXMLNode* a = e->FindChild("AdjustmentLayerSetting"); a && a->ChildCount() > 0) {
        const qel::CXMLNode* settingsElement = a->ChildAt(0);
        auto settings = CAdjustmentLayerFactory().Create(settingsElement->GetName());
        if (settings && layer) {
            settings->ReadXml(settingsElement);
            layer->SetAdjustmentSettings(settings);
        } else if (!settings) {
            sys::DebugOut("layered file: unknown adjustment settings \"%s\" left out\n",
                          settingsElement->GetName().c_str());
        }
    }
    if (const qel::CXMLNode* t = e->FindChild("TextLayerSetting"); t && t->ChildCount() > 0 && layer) {
        auto text = std::make_shared<CTextLayerSettings>();
        text->ReadXml(t);
        layer->SetTextSettings(text);
    }
    return true;
}

}  // namespace

bool LoadLegacyLayer(CEMMultiLayerManager* doc, const std::string& text, const CDIBPtr& bitmap) {
    if (!doc) return false;
    if (text.empty()) {
        if (!bitmap) return false;
        const int index = doc->InsertLayer(bitmap, 0, false, 1, 1);
        if (index < 0) return false;
        doc->SetLayerOpacity(index, 100);
        doc->SetLayerBlendMode(index, 0);
        doc->SetLayerVisible(index, true);
        doc->SetLayerClipped(index, false);
        doc->SetLayerMaskFeathering(index, 0);
        return true;
    }
    COBRAXXMLParser parsed;
    if (!parsed.Parse(text) || !parsed.GetRoot()) return false;
    if (const qel::CXMLNode* e = FindLayerProperties(parsed)) return LoadPropertiesLayer(e, doc, bitmap);
    return LoadCommandLayer(parsed, doc, text, bitmap);
}

bool LoadCommandLayer(const COBRAXXMLParser& command, CEMMultiLayerManager* doc, const std::string& text,
                      const CDIBPtr& bitmap) {
    (void)text;
    if (!doc) return false;
    LayerFields f;
    command.GetIntParam("LayerPosition", f.position);
    command.GetIntParam("LayerImageType", f.imageType);
    command.GetIntParam("LayerOpacity", f.opacity);
    command.GetIntParam("LayerVisibility", f.visible);
    command.GetIntParam("LayerClipped", f.clipped);
    command.GetIntParam("LayerBlendMode", f.blend);
    command.GetIntParam("MaskFeathering", f.feathering);
    command.GetStringParam("LayerName", f.name, kLegacyNameLength);
    int index = -1;
    if (!PlacePage(doc, f, bitmap, false, &index, nullptr)) return false;

    const std::optional<std::string> nested = command.GetStringParamCopy("AdjustmentLayerSettings");
    const CEMLayerPtr layer = index >= 0 ? doc->GetLayer(index) : nullptr;
    if (nested && layer) {
        COBRAXXMLParser settingsDoc;
        if (!settingsDoc.Parse(*nested) || !settingsDoc.GetRoot()) return false;
        std::int32_t type = 0;
        settingsDoc.GetIntParam("AdjustmentLayerType", type);
        if (auto settings = CAdjustmentLayerFactory().Create(type)) {
            if (settings->LoadFromXml(*nested)) layer->SetAdjustmentSettings(settings);
        } else {
            sys::DebugOut("layered file: unknown adjustment type %d left out\n", static_cast<int>(type));
        }
    }
    return true;
}

void ProbeLegacyLayerType(const std::string& text, std::int32_t* typeId, std::int32_t* imageType) {
    *typeId = 0;
    *imageType = kLegacyLayerPixels;
    if (text.empty()) return;
    COBRAXXMLParser parsed;
    if (!parsed.Parse(text) || !parsed.GetRoot()) return;
    if (const qel::CXMLNode* e = FindLayerProperties(parsed)) {
        *imageType = NormaliseImageType(IntChild(e, "ImageType", kLegacyLayerPixels));
        if (const qel::CXMLNode* a = e->FindChild("AdjustmentLayerSetting"); a && a->ChildCount() > 0)
            if (auto settings = CAdjustmentLayerFactory().Create(a->ChildAt(0)->GetName()))
                *typeId = settings->GetTypeId();
        return;
    }
    std::int32_t t = kLegacyLayerPixels;
    parsed.GetIntParam("LayerImageType", t);
    *imageType = NormaliseImageType(t);
    if (const auto nested = parsed.GetStringParamCopy("AdjustmentLayerSettings")) {
        COBRAXXMLParser settingsDoc;
        std::int32_t type = 0;
        if (settingsDoc.Parse(*nested) && settingsDoc.GetRoot() && settingsDoc.GetIntParam("AdjustmentLayerType", type) &&
            type >= 0 && type <= 31)
            *typeId = type;
    }
}

void ListLegacyLayerTypes(const std::vector<QELCRawPage>& pages, std::vector<std::int32_t>* types) {
    types->clear();
    for (std::size_t i = pages.size() == 1 ? 0 : 1; i < pages.size(); ++i) {
        std::int32_t typeId = 0, imageType = kLegacyLayerPixels;
        ProbeLegacyLayerType(pages[i].text, &typeId, &imageType);
        if (imageType == kLegacyLayerPixels) types->push_back(typeId);
    }
}

int CQELCFileFactory::LoadLegacyPages(const std::vector<QELCRawPage>& pages, CEMMultiLayerManager* doc,
                                      CDIBPtr* composite) const {
    if (!doc || pages.empty() || !pages[0].bitmap) return kLoadBadValue;
    if (composite) *composite = pages[0].bitmap;
    doc->SetSize(pages[0].bitmap->GetWidth(), pages[0].bitmap->GetHeight());
    for (std::size_t i = pages.size() == 1 ? 0 : 1; i < pages.size(); ++i)
        if (!LoadLegacyLayer(doc, pages[i].text, pages[i].bitmap)) return kLoadBadValue;
    doc->FitLayersToDocument();
    return kLoadOk;
}

}  // namespace layerfile

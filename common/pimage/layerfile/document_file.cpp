#include "common/pimage/layerfile/document_file.h"

#include <cstring>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "core/constants/blend_mode_names.h"

namespace layerfile {

namespace {

void FillImageProps(const CEMLayer& layer, CQELCFileRGBImagePageProps& p) {
    p.Name = layer.GetName();
    p.Opacity = layer.GetOpacity();
    p.BlendMode = BlendModeToName(layer.GetBlendMode());
    p.Visibility = layer.IsVisible() ? 1 : 0;
    p.Clipped = layer.IsClipped() ? 1 : 0;
    p.Matrix = layer.GetTransform();
    if (auto c = layer.GetCameraSettings()) {
        p.Camera.FocalLength = c->FocalLength;
        p.Camera.FocalDistance = c->FocalDistance;
        p.Camera.Aperture = c->Aperture;
        p.Camera.FNumber = c->FNumber;
        p.Camera.ShutterSpeed = c->ShutterSpeed;
        p.Camera.ISO = c->ISO;
        p.Camera.LensModel = c->LensModel;
        p.Camera.CameraMake = c->CameraMake;
        p.Camera.CameraModel = c->CameraModel;
    }
}

void FillStyle(const CEMLayer& layer, CQELCFileLayerStyleProperties& s) {
    const auto& v = layer.EffectValues();
    for (std::size_t i = 0; i < v.size() && i < s.Values.size(); ++i) s.Values[i] = v[i];
}

void FillMaskProps(const CEMLayer& layer, CQELCFileMaskPageProps& m) {
    m.MaskFeathering = layer.GetMaskFeathering();
    m.MaskToggle = layer.GetMaskSwitch();
}

// Masks are stored as 8-bit grey; images as they are (archivable formats).
CDIBPtr PageMask(const CDIBPtr& mask) {
    if (!mask || mask->GetPixelFormat() == kDIB_Gray8) return mask;
    return ConvertDIBToFormat(mask, kDIB_Gray8);
}

CDIBPtr FullMask(int w, int h) {
    CDIBPtr m = GetDIBFactory()->GetGrayDIB(w, h);
    if (m)
        for (int r = 0; r < h; ++r) std::memset(m->GetScanLine(r), 255, static_cast<std::size_t>(m->GetStride()));
    return m;
}

CDIBPtr ClearImage(int w, int h) {
    if (w <= 0 || h <= 0) return {};
    CDIBPtr m = GetDIBFactory()->GetDIB(w, h, 32);
    if (m)
        for (int r = 0; r < h; ++r) std::memset(m->GetScanLine(r), 0, static_cast<std::size_t>(m->GetStride()));
    return m;
}

}  // namespace

bool BuildDocumentPages(const CEMMultiLayerManager& doc, const std::string& applicationName,
                        const std::string& applicationVersion, std::vector<QELCRawPage>* pages) {
    pages->clear();
    // The composite the document already has is reused while it is current.
    CDIBPtr composite = doc.GetCurrentComposite();
    if (!composite) return false;
    CQELCFileFactory factory;
    std::vector<Guideline> guides;
    for (const auto& g : doc.Guidelines()) guides.push_back({g.Unused, g.H, g.P});
    auto root = factory.CreateRootPage(applicationName, applicationVersion, guides);
    if (!root->BuildXml()) return false;
    pages->push_back(QELCRawPage{composite, {}});
    auto add = [&](CQELCFilePage& page, const CDIBPtr& bitmap) {
        if (!bitmap || !page.AppendToRootXml(root->Document())) return false;
        pages->push_back(QELCRawPage{bitmap, page.GetXmlText()});
        return true;
    };
    for (int i = 0; i < doc.GetLayerCount(); ++i) {
        const CEMLayerPtr layer = doc.GetLayer(i);
        if (!layer) return false;
        const CDIBPtr mask = PageMask(layer->GetMask());
        if (layer->IsAdjustmentLayer()) {
            CQELCFileAdjustmentLayerPage page;
            page.Layer().Position = i;
            qel::CXMLNode holder("holder");
            layer->GetAdjustmentSettings()->WriteXml(&holder);
            page.Get<CQELCFileAdjustmentPageProperties>()->SetSettingsElement(holder.ChildAt(0));
            FillMaskProps(*layer, *page.Get<CQELCFileMaskPageProps>());
            FillImageProps(*layer, *page.Get<CQELCFileRGBImagePageProps>());
            // The page bitmap is the mask; without one, a mask that lets the
            // adjustment apply everywhere keeps the file readable.
            if (!add(page, mask ? mask : FullMask(doc.GetWidth(), doc.GetHeight()))) return false;
            continue;
        }
        std::unique_ptr<CQELCFileLayerPage> page;
        if (layer->IsTextLayer()) {
            auto text = std::make_unique<CQELCFileTextPage>();
            text->Get<CQELCFileTextPageProperties>()->SetSettingsElement(layer->GetTextSettings()->GetElement());
            page = std::move(text);
        } else {
            page = std::make_unique<CQELCFileRGBImagePage>();
        }
        page->Layer().Position = i;
        FillImageProps(*layer, *page->Get<CQELCFileRGBImagePageProps>());
        FillStyle(*layer, *page->Get<CQELCFileLayerStyleProperties>());
        CDIBPtr bitmap = layer->GetImage();
        // A text layer that holds no pixels (or only the 1-bit placeholder a
        // pixel layer gets when it becomes a text layer) stores its rendered
        // text; text that draws nothing stores a clear page.
        if (layer->IsTextLayer() && (!bitmap || bitmap->GetBitCount() == 1)) {
            bitmap = layer->GetDisplayImage(doc.GetWidth(), doc.GetHeight());
            if (!bitmap) bitmap = ClearImage(doc.GetWidth(), doc.GetHeight());
        }
        if (!add(*page, bitmap)) return false;
        if (mask) {
            CQELCFileMaskPage maskPage;
            maskPage.Layer().Position = i;
            FillMaskProps(*layer, *maskPage.Get<CQELCFileMaskPageProps>());
            if (!add(maskPage, mask)) return false;
        }
    }
    (*pages)[0].text = root->GetXmlText();
    return true;
}

bool SaveLayeredDocument(const std::filesystem::path& path, const CEMMultiLayerManager& doc,
                         const std::string& applicationName, const std::string& applicationVersion) {
    std::vector<QELCRawPage> pages;
    if (!BuildDocumentPages(doc, applicationName, applicationVersion, &pages)) return false;
    return WriteQELCFile(path, pages);
}

namespace {

void ApplyImageProps(const CQELCFileRGBImagePageProps& p, CEMLayer& layer) {
    layer.SetName(p.Name);
    layer.SetOpacity(p.Opacity);
    layer.SetBlendMode(BlendModeFromName(p.BlendMode));
    layer.SetVisible(p.Visibility != 0);
    layer.SetClipped(p.Clipped != 0);
    layer.SetTransform(p.Matrix);
    if (auto c = p.GetCameraSettings()) {
        auto s = std::make_shared<LayerCameraSettings>();
        s->FocalLength = c->FocalLength;
        s->FocalDistance = c->FocalDistance;
        s->Aperture = c->Aperture;
        s->FNumber = c->FNumber;
        s->ShutterSpeed = c->ShutterSpeed;
        s->ISO = c->ISO;
        s->LensModel = c->LensModel;
        s->CameraMake = c->CameraMake;
        s->CameraModel = c->CameraModel;
        layer.SetCameraSettings(s);
    }
}

}  // namespace

int BuildFromPages(QELCLoadedDocument& pages, CEMMultiLayerManager* doc) {
    doc->Clear();
    doc->Guidelines().clear();
    const int width = pages.composite ? pages.composite->GetWidth() : pages.width;
    const int height = pages.composite ? pages.composite->GetHeight() : pages.height;
    if (width <= 0 || height <= 0) return kLoadBuildFailed;
    doc->SetSize(width, height);
    if (pages.root)
        for (const auto& g : pages.root->Guidelines().Guidelines) doc->Guidelines().push_back({g.Unused, g.H, g.P});
    CAdjustmentLayerFactory adjustments;
    CEMLayerPtr previous;
    for (auto& lp : pages.layers) {
        CQELCFileLayerPage& page = *lp.page;
        if (page.GetTypeName() == "MaskPage") {
            if (!previous || previous->IsAdjustmentLayer()) return kLoadBuildFailed;
            const auto& m = *page.Get<CQELCFileMaskPageProps>();
            previous->SetMask(lp.bitmap);
            previous->SetMaskFeathering(m.MaskFeathering);
            previous->SetMaskSwitch(m.MaskToggle);
            continue;
        }
        auto layer = std::make_shared<CEMLayer>();
        ApplyImageProps(*page.Get<CQELCFileRGBImagePageProps>(), *layer);
        if (auto* style = page.Get<CQELCFileLayerStyleProperties>()) layer->EffectValues() = style->Values;
        if (page.GetTypeName() == "AdjustmentLayerPage") {
            const qel::CXMLNode* e = page.Get<CQELCFileAdjustmentPageProperties>()->GetSettingsElement();
            auto settings = e ? adjustments.Create(e->GetName()) : nullptr;
            if (!settings) return kLoadBadValue;
            settings->ReadXml(e);
            layer->SetAdjustmentSettings(settings);
            const auto& m = *page.Get<CQELCFileMaskPageProps>();
            layer->SetMask(lp.bitmap);
            layer->SetMaskFeathering(m.MaskFeathering);
            layer->SetMaskSwitch(m.MaskToggle);
        } else {
            if (page.GetTypeName() == "TextPage")
                layer->SetTextSettings(
                    std::make_shared<CTextLayerSettings>(page.Get<CQELCFileTextPageProperties>()->GetSettingsElement()));
            layer->SetImage(lp.bitmap);
        }
        doc->InsertLayer(layer, doc->GetLayerCount());
        previous = layer;
    }
    return kLoadOk;
}

int LoadLayeredDocument(const std::filesystem::path& path, CEMMultiLayerManager* doc) {
    doc->Clear();
    // The composite is not part of the document: its pixels are checked but
    // not decoded, and every layer's pixels are decoded once, straight into
    // the bitmap the layer keeps.
    std::vector<QELCRawPage> raw;
    if (!ReadQELCFile(path, &raw, false)) return kLoadBadValue;
    QELCLoadedDocument pages;
    if (const int r = LoadQELCPages(raw, &pages); r != kLoadOk) {
        if (r != kLoadOlderForm) return r;
        // The older form: page 0's pixels give the document's size (and a
        // single page is also the only layer), so they are read after all.
        if (!raw[0].bitmap && !ReadQELCFile(path, &raw, true)) return kLoadBadValue;
        const int legacy = CQELCFileFactory().LoadLegacyPages(raw, doc, nullptr);
        if (legacy != kLoadOk) doc->Clear();
        return legacy;
    }
    raw.clear();
    const int r = BuildFromPages(pages, doc);
    if (r != kLoadOk) doc->Clear();
    return r;
}

}  // namespace layerfile

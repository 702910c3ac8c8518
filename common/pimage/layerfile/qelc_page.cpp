#include "common/pimage/layerfile/qelc_page.h"

#include <cstdlib>

#include "core/constants/layered_file_keys.h"

namespace layerfile {

const qel::CXMLNode* FindPageElement(const qel::CXMLParser& doc) {
    const qel::CXMLNode* root = doc.GetRoot();
    if (!root) return nullptr;
    if (root->HasName() && root->GetName() == lfkeys::kQELCPageProperties) return root;
    return root->FindChild(lfkeys::kQELCPageProperties);
}

qel::CXMLNode* CQELCFilePage::PageElement() const { return const_cast<qel::CXMLNode*>(FindPageElement(m_xml)); }

qel::CXMLNode* CQELCFilePage::BuildXml() {
    if (m_xml.GetRoot()) return m_xml.GetRoot();
    qel::CXMLParser doc;
    doc.NewDocument(1);
    auto page = std::make_unique<qel::CXMLNode>(lfkeys::kQELCPageProperties);
    page->AppendAttribute(lfkeys::kType, m_type);
    page->AppendAttribute(lfkeys::kMajorVersion, FormatUInt(m_major));
    page->AppendAttribute(lfkeys::kMinorVersion, FormatUInt(m_minor));
    for (const auto& p : m_properties) {
        qel::CXMLNode* e = p->WriteXml();
        if (!e) return nullptr;
        page->AppendChild(e);
    }
    m_xml.NewDocument(1);
    m_xml.GetRoot()->AppendChild(std::move(page));
    return m_xml.GetRoot();
}

bool CQELCFilePage::AppendToRootXml(qel::CXMLParser& rootDocument) {
    if (!BuildXml()) return false;
    auto* target = const_cast<qel::CXMLNode*>(FindPageElement(rootDocument));
    const qel::CXMLNode* mine = PageElement();
    if (!target || !mine) return false;
    target->AppendChild(mine->Clone());
    return true;
}

std::string CQELCFilePage::GetXmlText() {
    std::string out;
    if (BuildXml()) m_xml.ToString(out);
    return out;
}

int CQELCFilePage::LoadFromXml(const qel::CXMLNode* pageElement) {
    if (!pageElement) return kLoadBadValue;
    if (const auto* a = pageElement->FindAttribute(lfkeys::kMajorVersion)) {
        char* end = nullptr;
        const long long v = std::strtoll(a->GetValue().c_str(), &end, 10);
        if (end == a->GetValue().c_str()) return kLoadBadValue;
        if (v < 0 || v > static_cast<long long>(m_major)) return kLoadTooNew;
    }
    for (const auto& p : m_properties)
        if (const int r = p->ReadXml(pageElement); r != 0) return r;
    return kLoadOk;
}

CQELCFileRootPage::CQELCFileRootPage() : CQELCFilePage(lfkeys::kRootPage, 2, 0) {
    m_properties.push_back(std::make_shared<CQELCFileFlattenedPageProps>());
    m_properties.push_back(std::make_shared<CQELCGuidelinePageProperties>());
}

CQELCFileRGBImagePage::CQELCFileRGBImagePage() : CQELCFileLayerPage(lfkeys::kRGBImagePage, 2, 0) {
    m_properties.push_back(std::make_shared<CQELCFileLayerPageProps>());
    m_properties.push_back(std::make_shared<CQELCFileRGBImagePageProps>());
    m_properties.push_back(std::make_shared<CQELCFileLayerStyleProperties>());
}

int CQELCFileRGBImagePage::LoadFromXml(const qel::CXMLNode* pageElement) {
    if (!pageElement) return kLoadBadValue;
    std::int64_t major = 0;
    if (const auto* a = pageElement->FindAttribute(lfkeys::kMajorVersion)) {
        char* end = nullptr;
        major = std::strtoll(a->GetValue().c_str(), &end, 10);
        if (end == a->GetValue().c_str()) return kLoadBadValue;
    }
    if (major < 0 || major > static_cast<std::int64_t>(m_major)) return kLoadTooNew;
    for (const auto& p : m_properties) {
        const int r = p->ReadXml(pageElement);
        // Version-1 image pages predate layer styles.
        if (r == kLoadMissingElement && major == 1 && dynamic_cast<CQELCFileLayerStyleProperties*>(p.get()))
            continue;
        if (r != 0) return r;
    }
    return kLoadOk;
}

CQELCFileMaskPage::CQELCFileMaskPage() : CQELCFileLayerPage(lfkeys::kMaskPage, 1, 0) {
    m_properties.push_back(std::make_shared<CQELCFileLayerPageProps>());
    m_properties.push_back(std::make_shared<CQELCFileMaskPageProps>());
}

CQELCFileAdjustmentLayerPage::CQELCFileAdjustmentLayerPage()
    : CQELCFileLayerPage(lfkeys::kAdjustmentLayerPage, 1, 0) {
    m_properties.push_back(std::make_shared<CQELCFileAdjustmentPageProperties>());
    m_properties.push_back(std::make_shared<CQELCFileLayerPageProps>());
    m_properties.push_back(std::make_shared<CQELCFileMaskPageProps>());
    m_properties.push_back(std::make_shared<CQELCFileRGBImagePageProps>());
}

std::int32_t CQELCFileAdjustmentLayerPage::GetLayerType() const {
    return Get<CQELCFileAdjustmentPageProperties>()->GetTypeId();
}

CQELCFileTextPage::CQELCFileTextPage() : CQELCFileLayerPage(lfkeys::kTextPage, 1, 0) {
    m_properties.push_back(std::make_shared<CQELCFileLayerPageProps>());
    m_properties.push_back(std::make_shared<CQELCFileTextPageProperties>());
    m_properties.push_back(std::make_shared<CQELCFileRGBImagePageProps>());
    m_properties.push_back(std::make_shared<CQELCFileLayerStyleProperties>());
}

std::unique_ptr<CQELCFilePage> CQELCFileFactory::CreatePage(std::string_view typeName) const {
    if (typeName == lfkeys::kRootPage) return std::make_unique<CQELCFileRootPage>();
    if (typeName == lfkeys::kRGBImagePage) return std::make_unique<CQELCFileRGBImagePage>();
    if (typeName == lfkeys::kMaskPage) return std::make_unique<CQELCFileMaskPage>();
    if (typeName == lfkeys::kAdjustmentLayerPage) return std::make_unique<CQELCFileAdjustmentLayerPage>();
    if (typeName == lfkeys::kTextPage) return std::make_unique<CQELCFileTextPage>();
    return nullptr;
}

std::unique_ptr<CQELCFileRootPage> CQELCFileFactory::CreateRootPage(const std::string& applicationName,
                                                                    const std::string& applicationVersion,
                                                                    const std::vector<Guideline>& guidelines) const {
    auto root = std::make_unique<CQELCFileRootPage>();
    root->Flattened().ApplicationName = applicationName;
    root->Flattened().ApplicationVersion = applicationVersion;
    root->Guidelines().Guidelines = guidelines;
    return root;
}

int CQELCFileFactory::ListedElements(const qel::CXMLParser& doc, std::vector<const qel::CXMLNode*>* out) const {
    const qel::CXMLNode* page0 = FindPageElement(doc);
    if (!page0) return kLoadOlderForm;
    for (std::size_t i = 0; i < page0->ChildCount(); ++i) {
        const qel::CXMLNode* c = page0->ChildAt(i);
        if (c->HasName() && c->GetName() == lfkeys::kQELCPageProperties) out->push_back(c);
    }
    out->push_back(page0);
    return kLoadOk;
}

int CQELCFileFactory::ListPageTypes(const std::string& page0Text, std::vector<std::int32_t>* types) const {
    if (!types) return kLoadBadValue;
    types->clear();
    if (page0Text.empty()) {
        types->push_back(kLayerTypeImage);
        return kLoadOk;
    }
    qel::CXMLParser doc;
    if (!doc.Parse(page0Text) || !doc.GetRoot()) return kLoadBadValue;
    std::vector<const qel::CXMLNode*> elements;
    if (const int r = ListedElements(doc, &elements); r != kLoadOk) return r;
    int result = kLoadBadValue;
    for (const qel::CXMLNode* e : elements) {
        const auto* type = e->FindAttribute(lfkeys::kType);
        auto page = type ? CreatePage(type->GetValue()) : nullptr;
        if (!page) continue;
        if (const int r = page->LoadFromXml(e); r != kLoadOk) {
            types->clear();
            return r;
        }
        result = kLoadOk;
        if (page->IsLayerPage()) {
            const std::int32_t t = static_cast<CQELCFileLayerPage*>(page.get())->GetLayerType();
            if (t >= 0) types->push_back(t);
        }
    }
    return result;
}

bool CQELCFileFactory::QuickVersionCheck(const std::string& page0Text) const {
    if (page0Text.empty()) return true;
    qel::CXMLParser doc;
    if (!doc.Parse(page0Text) || !doc.GetRoot()) return false;
    std::vector<const qel::CXMLNode*> elements;
    const int r = ListedElements(doc, &elements);
    if (r == kLoadOlderForm) return true;
    for (const qel::CXMLNode* e : elements) {
        const auto* type = e->FindAttribute(lfkeys::kType);
        auto page = type ? CreatePage(type->GetValue()) : nullptr;
        if (!page || page->LoadFromXml(e) != kLoadOk) return false;
    }
    return true;
}

}  // namespace layerfile

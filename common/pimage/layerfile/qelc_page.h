// Pages of the layered file: each page is one bitmap plus an XML text whose
// "QELCPageProperties" element (type name and version attributes) holds the
// page's property elements. The root page's text also carries a copy of every
// other page's element, so the layers of a file can be learnt from page 0.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/layerfile/page_properties.h"
#include "core/xml/xml_parser.h"

class CEMMultiLayerManager;

namespace layerfile {

struct QELCRawPage;

inline constexpr int kLoadOk = 0;
inline constexpr int kLoadOlderForm = 1;
inline constexpr int kLoadTooNew = 2;
inline constexpr int kLoadUnknownType = 3;
inline constexpr int kLoadBuildFailed = 4;
inline constexpr int kLoadMissingElement = 5;
inline constexpr int kLoadBadValue = 6;

// Layer type of a listed page: 0 pixel layer, 31 text layer, else the
// adjustment type id.
inline constexpr std::int32_t kLayerTypeImage = 0;
inline constexpr std::int32_t kLayerTypeText = 31;

class CQELCFilePage {
public:
    CQELCFilePage(std::string typeName, std::uint32_t major, std::uint32_t minor)
        : m_type(std::move(typeName)), m_major(major), m_minor(minor) {}
    virtual ~CQELCFilePage() = default;

    // The document's root (building it on first use); null when a property
    // yields no element.
    virtual qel::CXMLNode* BuildXml();
    // Appends a copy of this page's "QELCPageProperties" element to the root
    // page's element in `rootDocument`.
    virtual bool AppendToRootXml(qel::CXMLParser& rootDocument);
    // Reads the page from its "QELCPageProperties" element; a load result code.
    virtual int LoadFromXml(const qel::CXMLNode* pageElement);
    virtual const std::string& GetTypeName() const { return m_type; }

    std::string GetXmlText();
    qel::CXMLParser& Document() { return m_xml; }
    std::uint32_t GetMajorVersion() const { return m_major; }
    virtual bool IsLayerPage() const { return false; }

    // Property objects by element name (null when the page has none).
    template <class T>
    T* Get() const {
        for (const auto& p : m_properties)
            if (auto* t = dynamic_cast<T*>(p.get())) return t;
        return nullptr;
    }

protected:
    // The page's own element inside its document.
    qel::CXMLNode* PageElement() const;

    qel::CXMLParser m_xml;
    std::string m_type;
    std::uint32_t m_major;
    std::uint32_t m_minor;
    // In written order.
    std::vector<std::shared_ptr<CQELCFilePageProperties>> m_properties;
};

class CQELCFileRootPage : public CQELCFilePage {
public:
    CQELCFileRootPage();
    CQELCFileFlattenedPageProps& Flattened() { return *Get<CQELCFileFlattenedPageProps>(); }
    CQELCGuidelinePageProperties& Guidelines() { return *Get<CQELCGuidelinePageProperties>(); }
};

class CQELCFileLayerPage : public CQELCFilePage {
public:
    using CQELCFilePage::CQELCFilePage;
    bool IsLayerPage() const override { return true; }
    CQELCFileLayerPageProps& Layer() { return *Get<CQELCFileLayerPageProps>(); }
    // The layer type this page stands for (no entry for mask pages: -1).
    virtual std::int32_t GetLayerType() const { return -1; }
};

class CQELCFileRGBImagePage : public CQELCFileLayerPage {
public:
    CQELCFileRGBImagePage();
    int LoadFromXml(const qel::CXMLNode* pageElement) override;
    std::int32_t GetLayerType() const override { return kLayerTypeImage; }
};

class CQELCFileMaskPage : public CQELCFileLayerPage {
public:
    CQELCFileMaskPage();
};

class CQELCFileAdjustmentLayerPage : public CQELCFileLayerPage {
public:
    CQELCFileAdjustmentLayerPage();
    std::int32_t GetLayerType() const override;
};

class CQELCFileTextPage : public CQELCFileLayerPage {
public:
    CQELCFileTextPage();
    std::int32_t GetLayerType() const override { return kLayerTypeText; }
};

class CQELCFileFactory {
public:
    CQELCFileFactory() = default;
    virtual ~CQELCFileFactory() = default;

    // A new page of a registered type name, null otherwise.
    std::unique_ptr<CQELCFilePage> CreatePage(std::string_view typeName) const;
    std::unique_ptr<CQELCFileRootPage> CreateRootPage(const std::string& applicationName,
                                                      const std::string& applicationVersion,
                                                      const std::vector<Guideline>& guidelines) const;

    // The layer types listed by page 0's text (see the load result codes).
    int ListPageTypes(const std::string& page0Text, std::vector<std::int32_t>* types) const;
    // Whether every page listed by page 0's text can be read by this program.
    bool QuickVersionCheck(const std::string& page0Text) const;
    // Builds the document from the pages of an older file (see
    // legacy_pages.h): 0, or 6 when a page cannot be taken (the layers taken
    // before it stay). `composite` gets page 0's bitmap.
    int LoadLegacyPages(const std::vector<QELCRawPage>& pages, CEMMultiLayerManager* doc, CDIBPtr* composite) const;

private:
    // The elements listed by page 0 (its children named QELCPageProperties,
    // then its own element); result 0, 1 or 6.
    int ListedElements(const qel::CXMLParser& doc, std::vector<const qel::CXMLNode*>* out) const;
};

// The "QELCPageProperties" element of a parsed page text (null when absent).
const qel::CXMLNode* FindPageElement(const qel::CXMLParser& doc);

}  // namespace layerfile

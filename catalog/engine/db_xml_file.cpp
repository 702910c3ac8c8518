#include "catalog/engine/db_xml_file.h"

#include <cstdio>
#include <memory>

#include "catalog/xml/catalog_xml.h"
#include "platform/system/text.h"

namespace cat {

namespace {

using catxml::Text;

std::u16string W(const std::string& utf8) { return sys::Utf8ToUtf16(utf8); }
std::string N(const Text& text) { return text ? sys::Utf16ToUtf8(*text) : std::string(); }
// An empty value is an absent element.
Text Optional(const std::string& utf8) { return utf8.empty() ? nullptr : catxml::MakeText(W(utf8)); }

// The date as the file keeps it: "yyyymmdd hh:mm:ss.mmm", as stored.
std::string FileDate(const std::string& isoDate) {
    CDBTimestamp t = 0;
    if (!CXMLDocument::ParseDateTime(isoDate, t) || t == 0) return {};
    const DateParts p = SplitTimestamp(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u%02u%02u %02u:%02u:%02u.%03u", static_cast<unsigned>(p.year),
                  static_cast<unsigned>(p.month), static_cast<unsigned>(p.day), static_cast<unsigned>(p.hour),
                  static_cast<unsigned>(p.minute), static_cast<unsigned>(p.second), static_cast<unsigned>(p.msec));
    return buf;
}

// The seven numbers read back from their fixed places; all zero, or a text
// too short or not a date, is no date.
std::string DocumentDate(const std::string& fileDate) {
    auto number = [&](std::size_t at, std::size_t length) {
        int v = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (i >= fileDate.size() || fileDate[i] < '0' || fileDate[i] > '9') return -1;
            v = v * 10 + (fileDate[i] - '0');
        }
        return v;
    };
    const DateParts p{number(0, 4), number(4, 2), number(6, 2), number(9, 2), number(12, 2), number(15, 2),
                      number(18, 3)};
    if (p.year < 0 || p.month < 0 || p.day < 0 || p.hour < 0 || p.minute < 0 || p.second < 0 || p.msec < 0) return {};
    return CXMLDocument::FormatDateTime(JoinTimestamp(p));
}

template <class Element, class Item>
std::unique_ptr<Element> ToElement(const Item& item) {
    auto e = std::make_unique<Element>();
    e->Name = catxml::MakeText(W(item.Name));
    e->Attributes = item.Attributes;
    if constexpr (requires { item.IconID; }) e->IconID = item.IconID;
    e->NewName = Optional(item.NewName);
    for (const auto& child : item.Children) e->AppendChild(ToElement<Element>(*child));
    return e;
}

template <class Item, class Element>
std::unique_ptr<Item> FromElement(const Element& e) {
    auto item = std::make_unique<Item>();
    item->Name = N(e.Name);
    item->Attributes = e.Attributes;
    if constexpr (requires { item->IconID; }) item->IconID = e.IconID;
    item->NewName = N(e.NewName);
    for (int i = 0; i < e.GetChildCount(); ++i) item->Children.push_back(FromElement<Item>(*e.GetChild(i)));
    return item;
}

template <class Element>
void AppendPaths(const std::vector<std::string>& paths, catxml::CXMLAsset& asset,
                 void (catxml::CXMLAsset::*append)(std::unique_ptr<Element>)) {
    for (const std::string& p : paths) {
        auto e = std::make_unique<Element>();
        e->SetName(W(p));
        (asset.*append)(std::move(e));
    }
}

template <class Element>
std::vector<std::string> Paths(const catxml::List<Element>& list) {
    std::vector<std::string> out;
    if (list)
        for (const auto& e : *list) out.push_back(N(e->text));
    return out;
}

}  // namespace

std::string WriteCatalogXml(const CXMLDocument& doc) {
    catxml::CXMLQELDatabase root;
    root.SetVersion(W(doc.Version));
    for (const auto& k : doc.Keywords) root.AppendKeyword(ToElement<catxml::CXMLKeyword>(*k));
    for (const auto& c : doc.Categories) root.AppendCategory(ToElement<catxml::CXMLCategory>(*c));
    for (const CXMLAsset& a : doc.Assets) {
        auto e = std::make_unique<catxml::CXMLAsset>();
        e->SetName(W(a.Name));
        e->SetFolder(W(a.Folder));
        e->SetFileType(W(a.FileType));
        e->SetImageType(W(a.ImageType));
        e->SortOrder = a.SortOrder;
        e->CRC = a.CRC;
        e->DBDate = Optional(FileDate(a.DBDate));
        e->Caption = Optional(a.Caption);
        e->Label = Optional(a.Label);
        e->Author = Optional(a.Author);
        e->Notes = Optional(a.Notes);
        e->Rating = a.Rating;
        AppendPaths(a.Keywords, *e, &catxml::CXMLAsset::AppendAssetKeyword);
        AppendPaths(a.Categories, *e, &catxml::CXMLAsset::AppendAssetCategory);
        AppendPaths(a.Collections, *e, &catxml::CXMLAsset::AppendAssetCollection);
        root.AppendAsset(std::move(e));
    }
    for (const CXMLFolderRoot& r : doc.FolderRoots) {
        auto e = std::make_unique<catxml::CXMLFolderRoot>();
        e->SetName(W(r.Name));
        e->SetDiscID(W(r.DiscID));
        e->SetRootType(W(r.RootType));
        e->SetSysPath(W(r.SysPath));
        e->SetDBRootPath(W(r.DBRootPath));
        e->SetVolumeLabel(W(r.VolumeLabel));
        e->FileSystemType = Optional(r.FileSystemType);
        root.AppendFolderRoot(std::move(e));
    }
    return catxml::WriteCatalogDocument(root);
}

namespace {

bool ReadDocument(catxml::xmlBFileContext& ctx, CXMLDocument& doc, std::string* error) {
    const std::unique_ptr<catxml::CXMLQELDatabase> root = catxml::g_catalogXmlAcceptor.ParseDocument(ctx);
    if (!root) {
        if (error) *error = ctx.ErrorMessage();
        return false;
    }
    doc.Version = N(root->Version);
    for (int i = 0; i < root->GetKeywordCount(); ++i)
        doc.Keywords.push_back(FromElement<CXMLKeyword>(*root->GetKeyword(i)));
    for (int i = 0; i < root->GetCategoryCount(); ++i)
        doc.Categories.push_back(FromElement<CXMLCategory>(*root->GetCategory(i)));
    // Collections travel inside the assets; a top-level list of them is passed over.
    for (int i = 0; i < root->GetAssetCount(); ++i) {
        const catxml::CXMLAsset& e = *root->GetAsset(i);
        CXMLAsset& a = doc.Assets.emplace_back();
        a.Name = N(e.Name);
        a.Folder = N(e.Folder);
        a.FileType = N(e.FileType);
        a.ImageType = N(e.ImageType);
        a.SortOrder = e.SortOrder;
        a.CRC = e.CRC;
        a.DBDate = DocumentDate(N(e.DBDate));
        a.Caption = N(e.Caption);
        a.Label = N(e.Label);
        a.Author = N(e.Author);
        a.Notes = N(e.Notes);
        a.Rating = e.Rating;
        a.Keywords = Paths(e.AssetKeywordList);
        a.Categories = Paths(e.AssetCategoryList);
        a.Collections = Paths(e.AssetCollectionList);
    }
    for (int i = 0; i < root->GetFolderRootCount(); ++i) {
        const catxml::CXMLFolderRoot& e = *root->GetFolderRoot(i);
        doc.FolderRoots.push_back(CXMLFolderRoot{N(e.Name), N(e.DiscID), N(e.RootType), N(e.SysPath), N(e.DBRootPath),
                                                 N(e.VolumeLabel), N(e.FileSystemType), {}});
    }
    return true;
}

}  // namespace

bool ReadCatalogXml(std::string_view bytes, CXMLDocument& doc, std::string* error) {
    doc = CXMLDocument();
    catxml::xmlBFileContext ctx;
    ctx.Assign(bytes);
    return ReadDocument(ctx, doc, error);
}

bool ReadCatalogXmlFile(const std::string& file, CXMLDocument& doc, std::string* error) {
    doc = CXMLDocument();
    catxml::xmlBFileContext ctx;
    if (!ctx.Open(file)) {
        if (error) *error = "cannot read " + file;
        return false;
    }
    return ReadDocument(ctx, doc, error);
}

}  // namespace cat

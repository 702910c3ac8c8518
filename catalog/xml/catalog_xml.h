// The catalog exchange document as a tree of element objects: the root
// "QELDB", keyword, category and collection trees, assets with their
// assignment paths and folder roots. Each element writes itself as the
// document lays it down and reads itself from a reading context, in the
// document's order only; the acceptor turns a file into a tree, or into
// nothing at all with the first error in the context.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/xml/xml_binding.h"

namespace catxml {

// A text member: null means absent (an empty text reads as absent too).
using Text = std::unique_ptr<std::u16string>;
// A list member: null until its first entry.
template <class T>
using List = std::unique_ptr<std::vector<std::unique_ptr<T>>>;

Text MakeText(std::u16string_view text);

// The element classes' common shape: the whole element, the rest after the
// tag name, the children in order, and writing the children.
class CXMLElement : public xmlBBase {
public:
    using xmlBBase::xmlBBase;
    virtual void ReadAfterTag(xmlBContext& ctx) = 0;
    virtual void ReadContent(xmlBContext& ctx) = 0;
    virtual void WriteContent(xmlBBuffer& out) const = 0;
};

// A nested element: "<X>", LF, the children, "</X>"; read after "<X" as
// blanks, ">", the children, blanks and the end tag.
class CXMLNested : public CXMLElement {
public:
    using CXMLElement::CXMLElement;
    virtual const char16_t* TagName() const = 0;
    void WriteElement(xmlBBuffer& out) const override;
    void ReadAfterTag(xmlBContext& ctx) override;

protected:
    virtual bool LineAfterStartTag() const { return true; }
};

// One text between its tags: the assignment paths of an asset.
class CXMLAssetPath : public CXMLNested {
public:
    using CXMLNested::CXMLNested;
    Text text;
    void SetName(std::u16string_view name) { text = MakeText(name); }
    void ReadContent(xmlBContext& ctx) override;
    void WriteContent(xmlBBuffer& out) const override;

protected:
    bool LineAfterStartTag() const override { return false; }
};

class CXMLAssetKeyword : public CXMLAssetPath {
public:
    static constexpr int kKind = 7805;
    CXMLAssetKeyword() : CXMLAssetPath(kKind) {}
    const char16_t* TagName() const override { return u"AssetKeyword"; }
};

class CXMLAssetCategory : public CXMLAssetPath {
public:
    static constexpr int kKind = 7806;
    CXMLAssetCategory() : CXMLAssetPath(kKind) {}
    const char16_t* TagName() const override { return u"AssetCategory"; }
};

class CXMLAssetCollection : public CXMLAssetPath {
public:
    static constexpr int kKind = 7809;
    CXMLAssetCollection() : CXMLAssetPath(kKind) {}
    const char16_t* TagName() const override { return u"AssetCollection"; }
};

// Appends to a list member, creating it on first use; a null element is
// ignored. The list's owner becomes the element's owner.
template <class T>
void AppendTo(List<T>& list, xmlBBase* owner, std::unique_ptr<T> element) {
    if (!element) return;
    if (!list) list = std::make_unique<std::vector<std::unique_ptr<T>>>();
    element->SetOwner(owner);
    list->push_back(std::move(element));
}

template <class T>
int CountOf(const List<T>& list) {
    return list ? static_cast<int>(list->size()) : 0;
}

template <class T>
T* ItemOf(const List<T>& list, int index) {
    return list && index >= 0 && index < static_cast<int>(list->size()) ? (*list)[index].get() : nullptr;
}

class CXMLKeyword : public CXMLNested {
public:
    static constexpr int kKind = 7802;
    CXMLKeyword() : CXMLNested(kKind) {}
    Text Name;
    std::int32_t Attributes = 0;
    Text NewName;
    List<CXMLKeyword> KeywordList;

    const char16_t* TagName() const override { return u"Keyword"; }
    void SetName(std::u16string_view name) { Name = MakeText(name); }
    void AppendChild(std::unique_ptr<CXMLKeyword> child) { AppendTo(KeywordList, this, std::move(child)); }
    int GetChildCount() const { return CountOf(KeywordList); }
    CXMLKeyword* GetChild(int i) const { return ItemOf(KeywordList, i); }
    void ReadContent(xmlBContext& ctx) override;
    void WriteContent(xmlBBuffer& out) const override;
};

// Categories and collections have one shape; only their tag names differ.
template <int KindCode, const char16_t* Tag, const char16_t* ListTag>
class CXMLTreeItem : public CXMLNested {
public:
    static constexpr int kKind = KindCode;
    CXMLTreeItem() : CXMLNested(KindCode) {}
    Text Name;
    std::int32_t IconID = 0;
    std::int32_t Attributes = 0;
    Text NewName;
    List<CXMLTreeItem> Children;

    const char16_t* TagName() const override { return Tag; }
    void SetName(std::u16string_view name) { Name = MakeText(name); }
    void AppendChild(std::unique_ptr<CXMLTreeItem> child) { AppendTo(Children, this, std::move(child)); }
    int GetChildCount() const { return CountOf(Children); }
    CXMLTreeItem* GetChild(int i) const { return ItemOf(Children, i); }
    void ReadContent(xmlBContext& ctx) override;
    void WriteContent(xmlBBuffer& out) const override;
};

inline constexpr char16_t kCategoryTag[] = u"Category";
inline constexpr char16_t kCategoryListTag[] = u"CategoryList";
inline constexpr char16_t kCollectionTag[] = u"Collection";
inline constexpr char16_t kCollectionListTag[] = u"CollectionList";
using CXMLCategory = CXMLTreeItem<7803, kCategoryTag, kCategoryListTag>;
using CXMLCollection = CXMLTreeItem<7808, kCollectionTag, kCollectionListTag>;

class CXMLAsset : public CXMLNested {
public:
    static constexpr int kKind = 7804;
    CXMLAsset() : CXMLNested(kKind) {}
    Text Name, Folder, FileType, ImageType;
    std::int32_t SortOrder = 0, CRC = 0;
    Text DBDate, Caption, Label, Author, Notes;
    std::int32_t Rating = 0;
    List<CXMLAssetKeyword> AssetKeywordList;
    List<CXMLAssetCategory> AssetCategoryList;
    List<CXMLAssetCollection> AssetCollectionList;

    const char16_t* TagName() const override { return u"Asset"; }
    void SetName(std::u16string_view v) { Name = MakeText(v); }
    void SetFolder(std::u16string_view v) { Folder = MakeText(v); }
    void SetFileType(std::u16string_view v) { FileType = MakeText(v); }
    void SetImageType(std::u16string_view v) { ImageType = MakeText(v); }
    void SetDBDate(std::u16string_view v) { DBDate = MakeText(v); }
    void SetCaption(std::u16string_view v) { Caption = MakeText(v); }
    void SetLabel(std::u16string_view v) { Label = MakeText(v); }
    void SetAuthor(std::u16string_view v) { Author = MakeText(v); }
    void SetNotes(std::u16string_view v) { Notes = MakeText(v); }
    void AppendAssetKeyword(std::unique_ptr<CXMLAssetKeyword> e) { AppendTo(AssetKeywordList, this, std::move(e)); }
    void AppendAssetCategory(std::unique_ptr<CXMLAssetCategory> e) { AppendTo(AssetCategoryList, this, std::move(e)); }
    void AppendAssetCollection(std::unique_ptr<CXMLAssetCollection> e) {
        AppendTo(AssetCollectionList, this, std::move(e));
    }
    int GetAssetKeywordCount() const { return CountOf(AssetKeywordList); }
    CXMLAssetKeyword* GetAssetKeyword(int i) const { return ItemOf(AssetKeywordList, i); }
    int GetAssetCategoryCount() const { return CountOf(AssetCategoryList); }
    CXMLAssetCategory* GetAssetCategory(int i) const { return ItemOf(AssetCategoryList, i); }
    int GetAssetCollectionCount() const { return CountOf(AssetCollectionList); }
    CXMLAssetCollection* GetAssetCollection(int i) const { return ItemOf(AssetCollectionList, i); }
    void ReadContent(xmlBContext& ctx) override;
    void WriteContent(xmlBBuffer& out) const override;
};

class CXMLFolderRoot : public CXMLNested {
public:
    static constexpr int kKind = 7807;
    CXMLFolderRoot() : CXMLNested(kKind) {}
    Text Name, DiscID, RootType, SysPath, DBRootPath, VolumeLabel, FileSystemType;

    const char16_t* TagName() const override { return u"FolderRoot"; }
    void SetName(std::u16string_view v) { Name = MakeText(v); }
    void SetDiscID(std::u16string_view v) { DiscID = MakeText(v); }
    void SetRootType(std::u16string_view v) { RootType = MakeText(v); }
    void SetSysPath(std::u16string_view v) { SysPath = MakeText(v); }
    void SetDBRootPath(std::u16string_view v) { DBRootPath = MakeText(v); }
    void SetVolumeLabel(std::u16string_view v) { VolumeLabel = MakeText(v); }
    void SetFileSystemType(std::u16string_view v) { FileSystemType = MakeText(v); }
    void ReadContent(xmlBContext& ctx) override;
    void WriteContent(xmlBBuffer& out) const override;
};

class CXMLQELDatabase : public CXMLElement {
public:
    static constexpr int kKind = 7801;
    CXMLQELDatabase() : CXMLElement(kKind) {}
    Text Version;
    List<CXMLKeyword> KeywordList;
    List<CXMLCategory> CategoryList;
    List<CXMLCollection> CollectionList;
    List<CXMLAsset> AssetList;
    List<CXMLFolderRoot> FolderRootList;

    void SetVersion(std::u16string_view v) { Version = MakeText(v); }
    void AppendKeyword(std::unique_ptr<CXMLKeyword> e) { AppendTo(KeywordList, this, std::move(e)); }
    void AppendCategory(std::unique_ptr<CXMLCategory> e) { AppendTo(CategoryList, this, std::move(e)); }
    void AppendCollection(std::unique_ptr<CXMLCollection> e) { AppendTo(CollectionList, this, std::move(e)); }
    void AppendAsset(std::unique_ptr<CXMLAsset> e) { AppendTo(AssetList, this, std::move(e)); }
    void AppendFolderRoot(std::unique_ptr<CXMLFolderRoot> e) { AppendTo(FolderRootList, this, std::move(e)); }
    int GetKeywordCount() const { return CountOf(KeywordList); }
    CXMLKeyword* GetKeyword(int i) const { return ItemOf(KeywordList, i); }
    int GetCategoryCount() const { return CountOf(CategoryList); }
    CXMLCategory* GetCategory(int i) const { return ItemOf(CategoryList, i); }
    int GetCollectionCount() const { return CountOf(CollectionList); }
    CXMLCollection* GetCollection(int i) const { return ItemOf(CollectionList, i); }
    int GetAssetCount() const { return CountOf(AssetList); }
    CXMLAsset* GetAsset(int i) const { return ItemOf(AssetList, i); }
    int GetFolderRootCount() const { return CountOf(FolderRootList); }
    CXMLFolderRoot* GetFolderRoot(int i) const { return ItemOf(FolderRootList, i); }

    void WriteElement(xmlBBuffer& out) const override;
    void ReadAfterTag(xmlBContext& ctx) override;
    void ReadContent(xmlBContext& ctx) override;
    void WriteContent(xmlBBuffer& out) const override;
};

// Creates empty elements: texts null, integers 0, lists absent.
class QELXMLDBFactory {
public:
    virtual ~QELXMLDBFactory() = default;
    virtual std::unique_ptr<CXMLQELDatabase> NewQELDatabase() const { return std::make_unique<CXMLQELDatabase>(); }
    virtual std::unique_ptr<CXMLKeyword> NewKeyword() const { return std::make_unique<CXMLKeyword>(); }
    virtual std::unique_ptr<CXMLCategory> NewCategory() const { return std::make_unique<CXMLCategory>(); }
    virtual std::unique_ptr<CXMLCollection> NewCollection() const { return std::make_unique<CXMLCollection>(); }
    virtual std::unique_ptr<CXMLAsset> NewAsset() const { return std::make_unique<CXMLAsset>(); }
    virtual std::unique_ptr<CXMLAssetKeyword> NewAssetKeyword() const { return std::make_unique<CXMLAssetKeyword>(); }
    virtual std::unique_ptr<CXMLAssetCategory> NewAssetCategory() const {
        return std::make_unique<CXMLAssetCategory>();
    }
    virtual std::unique_ptr<CXMLAssetCollection> NewAssetCollection() const {
        return std::make_unique<CXMLAssetCollection>();
    }
    virtual std::unique_ptr<CXMLFolderRoot> NewFolderRoot() const { return std::make_unique<CXMLFolderRoot>(); }
};

// Parses documents into trees through its factory. Holds no state of a
// parse: one acceptor serves every thread, each with its own context.
class QELXMLDBAcceptor_ {
public:
    explicit QELXMLDBAcceptor_(std::unique_ptr<QELXMLDBFactory> factory) : factory_(std::move(factory)) {}
    virtual ~QELXMLDBAcceptor_() = default;

    const QELXMLDBFactory& Factory() const { return *factory_; }

    // Each creates its element, lets it read the rest after its tag name and
    // answers it, or null (the element destroyed) when the context holds an
    // error afterwards.
    virtual std::unique_ptr<CXMLQELDatabase> AcceptQELDatabase(xmlBContext& ctx) const;
    virtual std::unique_ptr<CXMLKeyword> AcceptKeyword(xmlBContext& ctx) const;
    virtual std::unique_ptr<CXMLCategory> AcceptCategory(xmlBContext& ctx) const;
    virtual std::unique_ptr<CXMLCollection> AcceptCollection(xmlBContext& ctx) const;
    virtual std::unique_ptr<CXMLAsset> AcceptAsset(xmlBContext& ctx) const;
    virtual std::unique_ptr<CXMLAssetKeyword> AcceptAssetKeyword(xmlBContext& ctx) const;
    virtual std::unique_ptr<CXMLAssetCategory> AcceptAssetCategory(xmlBContext& ctx) const;
    virtual std::unique_ptr<CXMLAssetCollection> AcceptAssetCollection(xmlBContext& ctx) const;
    virtual std::unique_ptr<CXMLFolderRoot> AcceptFolderRoot(xmlBContext& ctx) const;

    // The whole document: its root, or null with the first error in `ctx`.
    virtual std::unique_ptr<CXMLQELDatabase> ParseDocument(xmlBContext& ctx) const;
    std::unique_ptr<CXMLQELDatabase> Parse(xmlBContext& ctx) const { return ParseDocument(ctx); }

private:
    std::unique_ptr<QELXMLDBFactory> factory_;
};

// The program's one acceptor; the content readers create nested elements
// through its factory.
extern const QELXMLDBAcceptor_& g_catalogXmlAcceptor;

// The document's file bytes (UTF-16, low byte first) for a tree.
std::string WriteCatalogDocument(const CXMLQELDatabase& root);

}  // namespace catxml

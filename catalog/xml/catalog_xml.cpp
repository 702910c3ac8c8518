#include "catalog/xml/catalog_xml.h"

#include <cstdio>

namespace catxml {

Text MakeText(std::u16string_view text) { return std::make_unique<std::u16string>(text); }

namespace {

std::u16string Tag(std::u16string_view prefix, std::u16string_view name, std::u16string_view suffix = {}) {
    std::u16string t(prefix);
    t += name;
    t += suffix;
    return t;
}

// ---------------------------------------------------------------- reading

// Text up to the next tag: entities decoded, CDATA sections appended as
// they stand, blanks kept. Null when nothing was collected or on error.
Text ReadCharacterData(xmlBContext& ctx) {
    if (ctx.HasError()) return nullptr;
    std::u16string text;
    for (;;) {
        while (ctx.Peek() != u'<' && ctx.Peek() != u'\0') {
            const char16_t c = ctx.Peek();
            ctx.Advance();
            if (c == u'&') {
                if (const char16_t decoded = ParseXmlEntity(ctx)) text.push_back(decoded);
            } else {
                if (text.size() == text.capacity()) text.reserve(text.size() + 2048);
                text.push_back(c);
            }
            if (ctx.HasError()) return nullptr;
        }
        if (!ctx.MatchString(u"<![CDATA[")) break;
        const std::size_t start = ctx.GetPosition();
        while (!ctx.MatchString(u"]]>")) {
            if (ctx.AtEnd()) {
                ctx.CheckEnd();
                return nullptr;
            }
            ctx.Advance();
        }
        text += ctx.Substring(start, ctx.GetPosition() - 3 - start);
    }
    ctx.CheckEnd();
    if (ctx.HasError() || text.empty()) return nullptr;
    return MakeText(text);
}

void WhiteSpaceAfterTag(xmlBContext& ctx) {
    if (!ctx.HasError() && ctx.IsNameChar()) ctx.SetError("White space expected after TAG");
}

void ReadRequiredText(xmlBContext& ctx, std::u16string_view name, Text& member) {
    ctx.SkipBlanks();
    ctx.ExpectString(Tag(u"<", name));
    WhiteSpaceAfterTag(ctx);
    ctx.ExpectChar(u'>');
    member = ReadCharacterData(ctx);
    ctx.SkipBlanks();
    ctx.ExpectString(Tag(u"</", name, u">"));
}

void ReadIntegerBody(xmlBContext& ctx, std::u16string_view name, std::int32_t& member) {
    ctx.ExpectChar(u'>');
    ctx.SkipBlanks();
    member = ctx.ReadInteger();
    ctx.SkipBlanks();
    ctx.ExpectString(Tag(u"</", name, u">"));
}

void ReadRequiredInteger(xmlBContext& ctx, std::u16string_view name, std::int32_t& member) {
    ctx.SkipBlanks();
    ctx.ExpectString(Tag(u"<", name));
    WhiteSpaceAfterTag(ctx);
    ReadIntegerBody(ctx, name, member);
}

void ReadOptionalText(xmlBContext& ctx, std::u16string_view name, Text& member) {
    ctx.SkipBlanks();
    if (!ctx.MatchTag(Tag(u"<", name))) return;
    ctx.ExpectChar(u'>');
    member = ReadCharacterData(ctx);
    ctx.SkipBlanks();
    ctx.ExpectString(Tag(u"</", name, u">"));
}

void ReadOptionalInteger(xmlBContext& ctx, std::u16string_view name, std::int32_t& member) {
    ctx.SkipBlanks();
    if (ctx.MatchTag(Tag(u"<", name))) ReadIntegerBody(ctx, name, member);
}

// Entries "<Entry" ... "</Entry>" while they come; false on error.
template <class T, class Accept>
bool ReadEntries(xmlBContext& ctx, std::u16string_view entry, List<T>& list, xmlBBase* owner, Accept accept,
                 int& count) {
    for (;;) {
        ctx.SkipBlanks();
        if (!ctx.MatchTag(Tag(u"<", entry))) return !ctx.HasError();
        std::unique_ptr<T> element = accept(ctx);
        if (!element) return false;
        AppendTo(list, owner, std::move(element));
        ++count;
    }
}

// KeywordList, CategoryList, CollectionList: one entry or more, never the
// empty-element form.
template <class T, class Accept>
void ReadTreeList(xmlBContext& ctx, std::u16string_view listName, std::u16string_view entry, List<T>& list,
                  xmlBBase* owner, Accept accept) {
    ctx.SkipBlanks();
    if (!ctx.MatchTag(Tag(u"<", listName))) return;
    if (!ctx.Enter()) return;
    ctx.ExpectChar(u'>');
    int count = 0;
    if (!ctx.HasError() && ReadEntries(ctx, entry, list, owner, accept, count)) {
        if (count == 0) ctx.SetError("At least one element expected in repetition");
        ctx.SkipBlanks();
        ctx.ExpectString(Tag(u"</", listName, u">"));
    }
    ctx.Leave();
}

// AssetList, FolderRootList and the assignment lists: zero entries or more,
// the empty-element form allowed.
template <class T, class Accept>
void ReadPlainList(xmlBContext& ctx, std::u16string_view listName, std::u16string_view entry, List<T>& list,
                   xmlBBase* owner, Accept accept) {
    ctx.SkipBlanks();
    if (!ctx.MatchTag(Tag(u"<", listName))) return;
    ctx.SkipBlanks();
    if (ctx.MatchString(u"/")) {
        ctx.ExpectChar(u'>');
        return;
    }
    ctx.ExpectChar(u'>');
    int count = 0;
    if (!ctx.HasError() && ReadEntries(ctx, entry, list, owner, accept, count)) {
        ctx.SkipBlanks();
        ctx.ExpectString(Tag(u"</", listName, u">"));
    }
}

// ---------------------------------------------------------------- writing

void WriteTextLeaf(xmlBBuffer& out, std::u16string_view name, const std::u16string* text) {
    out.Write(Tag(u"<", name, u">"));
    if (text) WriteXmlEscapedText(out, *text);
    out.Write(Tag(u"</", name, u">\n"));
}

void WriteIntegerLeaf(xmlBBuffer& out, std::u16string_view name, std::int32_t value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
    out.Write(Tag(u"<", name, u">"));
    out.WriteAscii(digits);
    out.Write(Tag(u"</", name, u">\n"));
}

template <class T>
void WriteList(xmlBBuffer& out, std::u16string_view name, const List<T>& list) {
    if (!list) return;
    out.Write(Tag(u"<", name, u">\n"));
    for (const auto& e : *list) e->WriteElement(out);
    out.Write(Tag(u"</", name, u">\n"));
}

class DefaultAcceptor : public QELXMLDBAcceptor_ {
public:
    DefaultAcceptor() : QELXMLDBAcceptor_(std::make_unique<QELXMLDBFactory>()) {}
};

template <class T>
std::unique_ptr<T> AcceptElement(std::unique_ptr<T> element, xmlBContext& ctx) {
    element->ReadAfterTag(ctx);
    if (ctx.HasError()) return nullptr;
    return element;
}

}  // namespace

const QELXMLDBAcceptor_& g_catalogXmlAcceptor = [] () -> const QELXMLDBAcceptor_& {
    static const DefaultAcceptor acceptor;
    return acceptor;
}();

// ---------------------------------------------------------------- elements

void CXMLNested::WriteElement(xmlBBuffer& out) const {
    out.Write(Tag(u"<", TagName(), LineAfterStartTag() ? u">\n" : u">"));
    WriteContent(out);
    out.Write(Tag(u"</", TagName(), u">"));
}

void CXMLNested::ReadAfterTag(xmlBContext& ctx) {
    ctx.SkipBlanks();
    ctx.ExpectChar(u'>');
    ReadContent(ctx);
    ctx.SkipBlanks();
    ctx.ExpectString(Tag(u"</", TagName(), u">"));
}

void CXMLAssetPath::ReadContent(xmlBContext& ctx) {
    text = ReadCharacterData(ctx);
    ctx.SkipBlanks();
}

void CXMLAssetPath::WriteContent(xmlBBuffer& out) const {
    if (text) WriteXmlEscapedText(out, *text);
}

void CXMLKeyword::ReadContent(xmlBContext& ctx) {
    ReadRequiredText(ctx, u"Name", Name);
    ReadRequiredInteger(ctx, u"Attributes", Attributes);
    ReadOptionalText(ctx, u"NewName", NewName);
    ReadTreeList(ctx, u"KeywordList", u"Keyword", KeywordList, this,
                 [](xmlBContext& c) { return g_catalogXmlAcceptor.AcceptKeyword(c); });
}

void CXMLKeyword::WriteContent(xmlBBuffer& out) const {
    WriteTextLeaf(out, u"Name", Name.get());
    WriteIntegerLeaf(out, u"Attributes", Attributes);
    if (NewName) WriteTextLeaf(out, u"NewName", NewName.get());
    WriteList(out, u"KeywordList", KeywordList);
}

template <int KindCode, const char16_t* TagText, const char16_t* ListTag>
void CXMLTreeItem<KindCode, TagText, ListTag>::ReadContent(xmlBContext& ctx) {
    ReadRequiredText(ctx, u"Name", Name);
    ReadRequiredInteger(ctx, u"Attributes", Attributes);
    ReadOptionalInteger(ctx, u"IconID", IconID);
    ReadOptionalText(ctx, u"NewName", NewName);
    ReadTreeList(ctx, ListTag, TagText, Children, this, [](xmlBContext& c) {
        if constexpr (KindCode == CXMLCategory::kKind)
            return g_catalogXmlAcceptor.AcceptCategory(c);
        else
            return g_catalogXmlAcceptor.AcceptCollection(c);
    });
}

template <int KindCode, const char16_t* TagText, const char16_t* ListTag>
void CXMLTreeItem<KindCode, TagText, ListTag>::WriteContent(xmlBBuffer& out) const {
    WriteTextLeaf(out, u"Name", Name.get());
    WriteIntegerLeaf(out, u"Attributes", Attributes);
    if (IconID != 0) WriteIntegerLeaf(out, u"IconID", IconID);
    if (NewName) WriteTextLeaf(out, u"NewName", NewName.get());
    WriteList(out, ListTag, Children);
}

template class CXMLTreeItem<7803, kCategoryTag, kCategoryListTag>;
template class CXMLTreeItem<7808, kCollectionTag, kCollectionListTag>;

void CXMLAsset::ReadContent(xmlBContext& ctx) {
    ReadRequiredText(ctx, u"Name", Name);
    ReadRequiredText(ctx, u"Folder", Folder);
    ReadRequiredText(ctx, u"FileType", FileType);
    ReadRequiredText(ctx, u"ImageType", ImageType);
    ReadOptionalInteger(ctx, u"SortOrder", SortOrder);
    ReadOptionalInteger(ctx, u"CRC", CRC);
    ReadOptionalText(ctx, u"DBDate", DBDate);
    ReadOptionalText(ctx, u"Caption", Caption);
    ReadOptionalText(ctx, u"Label", Label);
    ReadOptionalText(ctx, u"Author", Author);
    ReadOptionalText(ctx, u"Notes", Notes);
    ReadOptionalInteger(ctx, u"Rating", Rating);
    ReadPlainList(ctx, u"AssetKeywordList", u"AssetKeyword", AssetKeywordList, this,
                  [](xmlBContext& c) { return g_catalogXmlAcceptor.AcceptAssetKeyword(c); });
    ReadPlainList(ctx, u"AssetCategoryList", u"AssetCategory", AssetCategoryList, this,
                  [](xmlBContext& c) { return g_catalogXmlAcceptor.AcceptAssetCategory(c); });
    ReadPlainList(ctx, u"AssetCollectionList", u"AssetCollection", AssetCollectionList, this,
                  [](xmlBContext& c) { return g_catalogXmlAcceptor.AcceptAssetCollection(c); });
}

void CXMLAsset::WriteContent(xmlBBuffer& out) const {
    WriteTextLeaf(out, u"Name", Name.get());
    WriteTextLeaf(out, u"Folder", Folder.get());
    WriteTextLeaf(out, u"FileType", FileType.get());
    WriteTextLeaf(out, u"ImageType", ImageType.get());
    if (SortOrder != 0) WriteIntegerLeaf(out, u"SortOrder", SortOrder);
    if (CRC != 0) WriteIntegerLeaf(out, u"CRC", CRC);
    if (DBDate) WriteTextLeaf(out, u"DBDate", DBDate.get());
    if (Caption) WriteTextLeaf(out, u"Caption", Caption.get());
    if (Label) WriteTextLeaf(out, u"Label", Label.get());
    if (Author) WriteTextLeaf(out, u"Author", Author.get());
    if (Notes) WriteTextLeaf(out, u"Notes", Notes.get());
    if (Rating != 0) WriteIntegerLeaf(out, u"Rating", Rating);
    WriteList(out, u"AssetKeywordList", AssetKeywordList);
    WriteList(out, u"AssetCategoryList", AssetCategoryList);
    WriteList(out, u"AssetCollectionList", AssetCollectionList);
}

void CXMLFolderRoot::ReadContent(xmlBContext& ctx) {
    ReadRequiredText(ctx, u"Name", Name);
    ReadRequiredText(ctx, u"DiscID", DiscID);
    ReadRequiredText(ctx, u"RootType", RootType);
    ReadRequiredText(ctx, u"SysPath", SysPath);
    ReadRequiredText(ctx, u"DBRootPath", DBRootPath);
    ReadRequiredText(ctx, u"VolumeLabel", VolumeLabel);
    // FileSystemType may stand as an empty element.
    ctx.SkipBlanks();
    ctx.ExpectString(u"<FileSystemType");
    WhiteSpaceAfterTag(ctx);
    ctx.SkipBlanks();
    if (ctx.MatchString(u"/")) {
        ctx.ExpectChar(u'>');
        return;
    }
    ctx.ExpectChar(u'>');
    FileSystemType = ReadCharacterData(ctx);
    ctx.SkipBlanks();
    ctx.ExpectString(u"</FileSystemType>");
}

void CXMLFolderRoot::WriteContent(xmlBBuffer& out) const {
    WriteTextLeaf(out, u"Name", Name.get());
    WriteTextLeaf(out, u"DiscID", DiscID.get());
    WriteTextLeaf(out, u"RootType", RootType.get());
    WriteTextLeaf(out, u"SysPath", SysPath.get());
    WriteTextLeaf(out, u"DBRootPath", DBRootPath.get());
    WriteTextLeaf(out, u"VolumeLabel", VolumeLabel.get());
    WriteTextLeaf(out, u"FileSystemType", FileSystemType.get());
}

void CXMLQELDatabase::WriteElement(xmlBBuffer& out) const {
    out.Write(u"<QELDB Version=\"");
    if (Version) WriteXmlEscapedText(out, *Version);
    out.Write(u"\">\n");
    WriteContent(out);
    out.Write(u"</QELDB>");
}

void CXMLQELDatabase::WriteContent(xmlBBuffer& out) const {
    WriteList(out, u"KeywordList", KeywordList);
    WriteList(out, u"CategoryList", CategoryList);
    WriteList(out, u"CollectionList", CollectionList);
    WriteList(out, u"AssetList", AssetList);
    WriteList(out, u"FolderRootList", FolderRootList);
}

void CXMLQELDatabase::ReadAfterTag(xmlBContext& ctx) {
    ctx.SkipBlanks();
    while (ctx.MatchString(u"Version=")) {
        if (Version) {
            ctx.SetError("Duplicate attribute: Version");
            return;
        }
        const char16_t quote = ctx.Peek();
        if (quote != u'"' && quote != u'\'') {
            ctx.SetError("Quote expected");
            return;
        }
        ctx.Advance();
        // The value up to the closing quote, its references replaced: a
        // version holding markup is written escaped and so reads back.
        std::u16string value;
        while (!ctx.HasError() && ctx.Peek() != quote) {
            if (ctx.AtEnd()) {
                ctx.CheckEnd();
                break;
            }
            const char16_t c = ctx.Peek();
            ctx.Advance();
            if (c == u'<') ctx.SetError("Unexpected '<' in attribute value");
            else if (c != u'&') value.push_back(c);
            else if (const char16_t decoded = ParseXmlEntity(ctx)) value.push_back(decoded);
        }
        if (ctx.HasError()) return;
        Version = MakeText(value);
        ctx.Advance();
        ctx.SkipBlanks();
    }
    if (ctx.HasError()) return;
    if (!Version) {
        ctx.SetError("Mandatory attribute missing: Version in QELDB");
        return;
    }
    ctx.SkipBlanks();
    if (ctx.MatchString(u"/")) {
        // A document without lists; nothing after it is read.
        if (!ctx.MatchString(u">")) ctx.ExpectChar(u'>');
        return;
    }
    ctx.ExpectChar(u'>');
    ReadContent(ctx);
    ctx.SkipBlanks();
    ctx.ExpectString(u"</QELDB>");
}

void CXMLQELDatabase::ReadContent(xmlBContext& ctx) {
    const QELXMLDBAcceptor_& a = g_catalogXmlAcceptor;
    ReadTreeList(ctx, u"KeywordList", u"Keyword", KeywordList, this,
                 [&a](xmlBContext& c) { return a.AcceptKeyword(c); });
    ReadTreeList(ctx, u"CategoryList", u"Category", CategoryList, this,
                 [&a](xmlBContext& c) { return a.AcceptCategory(c); });
    ReadTreeList(ctx, u"CollectionList", u"Collection", CollectionList, this,
                 [&a](xmlBContext& c) { return a.AcceptCollection(c); });
    ReadPlainList(ctx, u"AssetList", u"Asset", AssetList, this, [&a](xmlBContext& c) { return a.AcceptAsset(c); });
    ReadPlainList(ctx, u"FolderRootList", u"FolderRoot", FolderRootList, this,
                  [&a](xmlBContext& c) { return a.AcceptFolderRoot(c); });
}

// ---------------------------------------------------------------- acceptor

std::unique_ptr<CXMLQELDatabase> QELXMLDBAcceptor_::AcceptQELDatabase(xmlBContext& ctx) const {
    return AcceptElement(factory_->NewQELDatabase(), ctx);
}
std::unique_ptr<CXMLKeyword> QELXMLDBAcceptor_::AcceptKeyword(xmlBContext& ctx) const {
    return AcceptElement(factory_->NewKeyword(), ctx);
}
std::unique_ptr<CXMLCategory> QELXMLDBAcceptor_::AcceptCategory(xmlBContext& ctx) const {
    return AcceptElement(factory_->NewCategory(), ctx);
}
std::unique_ptr<CXMLCollection> QELXMLDBAcceptor_::AcceptCollection(xmlBContext& ctx) const {
    return AcceptElement(factory_->NewCollection(), ctx);
}
std::unique_ptr<CXMLAsset> QELXMLDBAcceptor_::AcceptAsset(xmlBContext& ctx) const {
    return AcceptElement(factory_->NewAsset(), ctx);
}
std::unique_ptr<CXMLAssetKeyword> QELXMLDBAcceptor_::AcceptAssetKeyword(xmlBContext& ctx) const {
    return AcceptElement(factory_->NewAssetKeyword(), ctx);
}
std::unique_ptr<CXMLAssetCategory> QELXMLDBAcceptor_::AcceptAssetCategory(xmlBContext& ctx) const {
    return AcceptElement(factory_->NewAssetCategory(), ctx);
}
std::unique_ptr<CXMLAssetCollection> QELXMLDBAcceptor_::AcceptAssetCollection(xmlBContext& ctx) const {
    return AcceptElement(factory_->NewAssetCollection(), ctx);
}
std::unique_ptr<CXMLFolderRoot> QELXMLDBAcceptor_::AcceptFolderRoot(xmlBContext& ctx) const {
    return AcceptElement(factory_->NewFolderRoot(), ctx);
}

std::unique_ptr<CXMLQELDatabase> QELXMLDBAcceptor_::ParseDocument(xmlBContext& ctx) const {
    ctx.SkipBlanks();
    ctx.ExpectString(u"<QELDB");
    if (ctx.HasError()) return nullptr;
    if (ctx.IsNameChar()) {
        ctx.SetError("White space expected after TAG");
        return nullptr;
    }
    return AcceptQELDatabase(ctx);
}

std::string WriteCatalogDocument(const CXMLQELDatabase& root) {
    xmlBStringBuffer buffer;
    root.WriteElement(buffer);
    std::string bytes;
    bytes.reserve(buffer.Text().size() * 2);
    for (char16_t u : buffer.Text()) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
}

}  // namespace catxml

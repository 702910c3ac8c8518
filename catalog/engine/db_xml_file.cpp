#include "catalog/engine/db_xml_file.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/system/text.h"

namespace cat {

namespace {

// ---------------------------------------------------------------- writing

std::string Escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '"': out += "&quot;"; break;
            case '&': out += "&amp;"; break;
            case '\'': out += "&apos;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

// The date as the file keeps it: "yyyymmdd hh:mm:ss.mmm".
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

struct Writer {
    std::string out;
    void leaf(const char* tag, const std::string& text) {
        out += std::string("<") + tag + ">" + Escaped(text) + "</" + tag + ">\n";
    }
    void number(const char* tag, int value) { leaf(tag, std::to_string(value)); }
    template <class Item>
    void tree(const char* listTag, const char* itemTag, const std::vector<std::unique_ptr<Item>>& items, bool icons) {
        out += std::string("<") + listTag + ">\n";
        for (const auto& item : items) {
            out += std::string("<") + itemTag + ">\n";
            leaf("Name", item->Name);
            number("Attributes", item->Attributes);
            if constexpr (requires { item->IconID; })
                if (icons && item->IconID != 0) number("IconID", item->IconID);
            if (!item->NewName.empty()) leaf("NewName", item->NewName);
            if (!item->Children.empty()) tree(listTag, itemTag, item->Children, icons);
            out += std::string("</") + itemTag + ">";
        }
        out += std::string("</") + listTag + ">\n";
    }
    void paths(const char* listTag, const char* itemTag, const std::vector<std::string>& paths) {
        if (paths.empty()) return;
        out += std::string("<") + listTag + ">\n";
        for (const std::string& p : paths) out += std::string("<") + itemTag + ">" + Escaped(p) + "</" + itemTag + ">";
        out += std::string("</") + listTag + ">\n";
    }
};

// ---------------------------------------------------------------- reading

// An element as read: its name, its attributes, its children and its text.
struct Node {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::unique_ptr<Node>> children;
    std::string text;
    bool selfClosed = false;
};

class Parser {
public:
    explicit Parser(std::string text) : s_(std::move(text)) {}

    std::unique_ptr<Node> Document(std::string& error) {
        skipMisc();
        auto root = element();
        if (!root && error_.empty()) error_ = "no root element";
        error = error_;
        return error_.empty() ? std::move(root) : nullptr;
    }

private:
    bool fail(const std::string& why) {
        if (error_.empty()) error_ = why + " at " + std::to_string(pos_);
        return false;
    }
    bool at(std::string_view w) const { return s_.compare(pos_, w.size(), w) == 0; }
    bool isBlank(std::size_t i) const { return i < s_.size() && static_cast<unsigned char>(s_[i]) <= 0x20; }
    void skipBlanks() {
        while (pos_ < s_.size()) {
            if (isBlank(pos_)) ++pos_;
            else if (at("\xEF\xBB\xBF")) pos_ += 3;
            else break;
        }
    }
    // Blanks, comments and "<?...>" / "<!...>" constructs between elements.
    void skipMisc() {
        for (;;) {
            skipBlanks();
            if (at("<!--")) {
                const auto end = s_.find("-->", pos_ + 4);
                pos_ = end == std::string::npos ? s_.size() : end + 3;
            } else if (at("<?") || (at("<!") && !at("<![CDATA["))) {
                int depth = 0;
                for (; pos_ < s_.size(); ++pos_) {
                    if (s_[pos_] == '<') ++depth;
                    else if (s_[pos_] == '>' && --depth == 0) {
                        ++pos_;
                        break;
                    }
                }
            } else {
                return;
            }
        }
    }
    static bool nameChar(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ':' || c == '.';
    }
    std::string name() {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && nameChar(s_[pos_])) ++pos_;
        return s_.substr(start, pos_ - start);
    }
    bool entity(std::string& out) {
        static const struct {
            const char* name;
            char value;
        } kEntities[] = {{"&amp;", '&'}, {"&apos;", '\''}, {"&gt;", '>'}, {"&lt;", '<'}, {"&quot;", '"'}, {"&nbsp;", ' '}};
        for (const auto& e : kEntities)
            if (at(e.name)) {
                out += e.value;
                pos_ += std::string_view(e.name).size();
                return true;
            }
        return fail("unknown entity");
    }
    std::unique_ptr<Node> element() {
        struct Depth {
            int& d;
            explicit Depth(int& depth) : d(++depth) {}
            ~Depth() { --d; }
        } guard(depth_);
        if (depth_ > kMaxDepth) return fail("elements nested too deep"), nullptr;
        if (!at("<")) return fail("element expected"), nullptr;
        ++pos_;
        auto node = std::make_unique<Node>();
        node->name = name();
        if (node->name.empty()) return fail("element name expected"), nullptr;
        for (;;) {
            skipBlanks();
            if (at("/>")) {
                pos_ += 2;
                node->selfClosed = true;
                return node;
            }
            if (at(">")) {
                ++pos_;
                break;
            }
            std::string attr = name();
            if (attr.empty() || !at("=")) return fail("attribute expected"), nullptr;
            ++pos_;
            if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) return fail("quoted value expected"), nullptr;
            const char quote = s_[pos_++];
            // The value up to its closing quote, its references replaced; a
            // '<' cannot stand in it.
            std::string value;
            while (pos_ < s_.size() && s_[pos_] != quote) {
                if (s_[pos_] == '<') return fail("'<' in a value"), nullptr;
                if (s_[pos_] != '&') value += s_[pos_++];
                else if (!entity(value)) return nullptr;
            }
            if (pos_ >= s_.size()) return fail("unterminated value"), nullptr;
            for (const auto& [existing, v] : node->attributes)
                if (existing == attr) return fail("attribute given twice"), nullptr;
            node->attributes.emplace_back(attr, std::move(value));
            ++pos_;
        }
        // Content: text, CDATA, comments and child elements up to the end tag.
        for (;;) {
            if (pos_ >= s_.size()) return fail("unterminated element " + node->name), nullptr;
            if (at("</")) {
                pos_ += 2;
                if (name() != node->name || !at(">")) return fail("end of " + node->name + " expected"), nullptr;
                ++pos_;
                return node;
            }
            if (at("<![CDATA[")) {
                const auto end = s_.find("]]>", pos_ + 9);
                if (end == std::string::npos) return fail("unterminated CDATA"), nullptr;
                node->text += s_.substr(pos_ + 9, end - pos_ - 9);
                pos_ = end + 3;
            } else if (at("<!--") || at("<?")) {
                skipMisc();
            } else if (at("<")) {
                auto child = element();
                if (!child) return nullptr;
                node->children.push_back(std::move(child));
            } else if (at("&")) {
                if (!entity(node->text)) return nullptr;
            } else {
                node->text += s_[pos_++];
            }
        }
    }

    static constexpr int kMaxDepth = 200;
    std::string s_;
    std::size_t pos_ = 0;
    std::string error_;
    int depth_ = 0;
};

// Reads an element's children in the document's order: each expected name
// takes the next child when it has that name.
class Children {
public:
    explicit Children(const Node& n) : n_(n) {}
    const Node* Take(const char* name) {
        if (i_ < n_.children.size() && n_.children[i_]->name == name) return n_.children[i_++].get();
        return nullptr;
    }
    bool Done() const { return i_ == n_.children.size(); }
    const Node* Next() const { return i_ < n_.children.size() ? n_.children[i_].get() : nullptr; }

private:
    const Node& n_;
    std::size_t i_ = 0;
};

int Integer(const std::string& text) {
    return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(std::strtoll(text.c_str(), nullptr, 10))));
}

struct Reader {
    std::string error;
    bool fail(const std::string& why) {
        if (error.empty()) error = why;
        return false;
    }
    bool required(Children& c, const char* tag, std::string& out) {
        const Node* n = c.Take(tag);
        if (!n) return fail(std::string(tag) + " expected");
        out = n->text;
        return true;
    }
    void optional(Children& c, const char* tag, std::string& out) {
        if (const Node* n = c.Take(tag)) out = n->text;
    }
    void optional(Children& c, const char* tag, int& out) {
        if (const Node* n = c.Take(tag)) out = Integer(n->text);
    }
    bool end(const Children& c, const char* where) {
        if (!c.Done()) return fail(std::string("unexpected ") + c.Next()->name + " in " + where);
        return true;
    }
    template <class Item>
    bool tree(const Node& list, const char* itemTag, std::vector<std::unique_ptr<Item>>& out) {
        if (list.children.empty()) return fail(list.name + " without entries");
        for (const auto& child : list.children) {
            if (child->name != itemTag) return fail("unexpected " + child->name + " in " + list.name);
            auto item = std::make_unique<Item>();
            Children c(*child);
            std::string attrs;
            if (!required(c, "Name", item->Name) || !required(c, "Attributes", attrs)) return false;
            item->Attributes = Integer(attrs);
            if constexpr (requires { item->IconID; }) optional(c, "IconID", item->IconID);
            optional(c, "NewName", item->NewName);
            if (const Node* sub = c.Take(list.name.c_str()))
                if (!tree(*sub, itemTag, item->Children)) return false;
            if (!end(c, itemTag)) return false;
            out.push_back(std::move(item));
        }
        return true;
    }
    bool paths(Children& c, const char* listTag, const char* itemTag, std::vector<std::string>& out) {
        const Node* list = c.Take(listTag);
        if (!list) return true;
        for (const auto& child : list->children) {
            if (child->name != itemTag) return fail("unexpected " + child->name + " in " + listTag);
            out.push_back(child->text);
        }
        return true;
    }
    bool asset(const Node& n, CXMLAsset& a) {
        Children c(n);
        if (!required(c, "Name", a.Name) || !required(c, "Folder", a.Folder) || !required(c, "FileType", a.FileType) ||
            !required(c, "ImageType", a.ImageType))
            return false;
        optional(c, "SortOrder", a.SortOrder);
        optional(c, "CRC", a.CRC);
        std::string date;
        optional(c, "DBDate", date);
        if (!date.empty()) {
            DateParts p;
            if (date.size() != 21 || std::sscanf(date.c_str(), "%4d%2d%2d %2d:%2d:%2d.%3d", &p.year, &p.month, &p.day,
                                                 &p.hour, &p.minute, &p.second, &p.msec) != 7)
                return fail("bad DBDate");
            a.DBDate = CXMLDocument::FormatDateTime(JoinTimestamp(p));
        }
        optional(c, "Caption", a.Caption);
        optional(c, "Label", a.Label);
        optional(c, "Author", a.Author);
        optional(c, "Notes", a.Notes);
        optional(c, "Rating", a.Rating);
        return paths(c, "AssetKeywordList", "AssetKeyword", a.Keywords) &&
               paths(c, "AssetCategoryList", "AssetCategory", a.Categories) &&
               paths(c, "AssetCollectionList", "AssetCollection", a.Collections) && end(c, "Asset");
    }
    bool folderRoot(const Node& n, CXMLFolderRoot& r) {
        Children c(n);
        if (!required(c, "Name", r.Name) || !required(c, "DiscID", r.DiscID) || !required(c, "RootType", r.RootType) ||
            !required(c, "SysPath", r.SysPath) || !required(c, "DBRootPath", r.DBRootPath) ||
            !required(c, "VolumeLabel", r.VolumeLabel))
            return false;
        optional(c, "FileSystemType", r.FileSystemType);
        return end(c, "FolderRoot");
    }
    bool document(const Node& root, CXMLDocument& doc) {
        if (root.name != CXMLDocument::kRootElement) return fail("not a catalog document");
        bool version = false;
        for (const auto& [name, value] : root.attributes) {
            if (name != "Version") return fail("unknown attribute " + name);
            doc.Version = value;
            version = true;
        }
        if (!version) return fail("Version missing");
        Children c(root);
        if (const Node* list = c.Take("KeywordList"); list && !tree(*list, "Keyword", doc.Keywords)) return false;
        if (const Node* list = c.Take("CategoryList"); list && !tree(*list, "Category", doc.Categories)) return false;
        // Collections travel inside the assets; a list of them is passed over.
        (void)c.Take("CollectionList");
        if (const Node* list = c.Take("AssetList"))
            for (const auto& child : list->children) {
                if (child->name != "Asset") return fail("unexpected " + child->name + " in AssetList");
                if (!asset(*child, doc.Assets.emplace_back())) return false;
            }
        if (const Node* list = c.Take("FolderRootList"))
            for (const auto& child : list->children) {
                if (child->name != "FolderRoot") return fail("unexpected " + child->name + " in FolderRootList");
                if (!folderRoot(*child, doc.FolderRoots.emplace_back())) return false;
            }
        return end(c, "QELDB");
    }
};

}  // namespace

std::string WriteCatalogXml(const CXMLDocument& doc) {
    Writer w;
    w.out = "<QELDB Version=\"" + Escaped(doc.Version) + "\">\n";
    if (!doc.Keywords.empty()) w.tree("KeywordList", "Keyword", doc.Keywords, false);
    if (!doc.Categories.empty()) w.tree("CategoryList", "Category", doc.Categories, true);
    if (!doc.Assets.empty()) {
        w.out += "<AssetList>\n";
        for (const CXMLAsset& a : doc.Assets) {
            w.out += "<Asset>\n";
            w.leaf("Name", a.Name);
            w.leaf("Folder", a.Folder);
            w.leaf("FileType", a.FileType);
            w.leaf("ImageType", a.ImageType);
            if (a.SortOrder != 0) w.number("SortOrder", a.SortOrder);
            if (a.CRC != 0) w.number("CRC", a.CRC);
            if (const std::string date = FileDate(a.DBDate); !date.empty()) w.leaf("DBDate", date);
            if (!a.Caption.empty()) w.leaf("Caption", a.Caption);
            if (!a.Label.empty()) w.leaf("Label", a.Label);
            if (!a.Author.empty()) w.leaf("Author", a.Author);
            if (!a.Notes.empty()) w.leaf("Notes", a.Notes);
            if (a.Rating != 0) w.number("Rating", a.Rating);
            w.paths("AssetKeywordList", "AssetKeyword", a.Keywords);
            w.paths("AssetCategoryList", "AssetCategory", a.Categories);
            w.paths("AssetCollectionList", "AssetCollection", a.Collections);
            w.out += "</Asset>";
        }
        w.out += "</AssetList>\n";
    }
    if (!doc.FolderRoots.empty()) {
        w.out += "<FolderRootList>\n";
        for (const CXMLFolderRoot& r : doc.FolderRoots) {
            w.out += "<FolderRoot>\n";
            w.leaf("Name", r.Name);
            w.leaf("DiscID", r.DiscID);
            w.leaf("RootType", r.RootType);
            w.leaf("SysPath", r.SysPath);
            w.leaf("DBRootPath", r.DBRootPath);
            w.leaf("VolumeLabel", r.VolumeLabel);
            w.leaf("FileSystemType", r.FileSystemType);
            w.out += "</FolderRoot>";
        }
        w.out += "</FolderRootList>\n";
    }
    w.out += "</QELDB>";
    // UTF-16, low byte first.
    const std::u16string units = sys::Utf8ToUtf16(w.out);
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t u : units) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

bool ReadCatalogXml(std::string_view bytes, CXMLDocument& doc, std::string* error) {
    doc = CXMLDocument();
    auto failed = [&](const std::string& why) {
        if (error) *error = why;
        doc = CXMLDocument();
        return false;
    };
    if (bytes.size() % 2) return failed("not a UTF-16 file");
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    Parser parser(sys::Utf16ToUtf8(units));
    std::string why;
    std::unique_ptr<Node> root = parser.Document(why);
    if (!root) return failed(why);
    Reader reader;
    if (!reader.document(*root, doc)) return failed(reader.error);
    return true;
}

}  // namespace cat

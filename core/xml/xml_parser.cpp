#include "core/xml/xml_parser.h"

#include <utility>

#include "core/util/base64.h"

namespace qel {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

std::string_view TrimView(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string DecodeEntities(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '&') {
            if (s.compare(i, 5, "&amp;") == 0) {
                out += '&';
                i += 5;
                continue;
            }
            if (s.compare(i, 4, "&lt;") == 0) {
                out += '<';
                i += 4;
                continue;
            }
            if (s.compare(i, 4, "&gt;") == 0) {
                out += '>';
                i += 4;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

void AppendEscaped(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c; break;
        }
    }
}

const std::string& EmptyString() {
    static const std::string empty;
    return empty;
}

}  // namespace

void TrimChars(std::string& text, std::string_view set) {
    const std::size_t b = text.find_first_not_of(set);
    if (b == std::string::npos) {
        text.clear();
        return;
    }
    const std::size_t e = text.find_last_not_of(set);
    text = text.substr(b, e - b + 1);
}

// ---- CXMLNode -----------------------------------------------------------------

CXMLNode::~CXMLNode() {
    // Tear the subtree down without recursion so that deep documents cannot
    // exhaust the stack.
    std::vector<std::unique_ptr<CXMLNode>> pending = std::move(children_);
    while (!pending.empty()) {
        std::unique_ptr<CXMLNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->children_) pending.push_back(std::move(child));
        node->children_.clear();
    }
}

const std::string& CXMLNode::GetName() const { return name_ ? *name_ : EmptyString(); }
const std::string& CXMLNode::GetText() const { return text_ ? *text_ : EmptyString(); }

void CXMLNode::SetText(const char* text) {
    if (text) text_ = std::string(text);
    else text_.reset();
}

CXMLNode* CXMLNode::AppendChild(CXMLNode* node) {
    if (node) children_.emplace_back(node);
    return node;
}

CXMLAttribute* CXMLNode::AppendAttribute(CXMLAttribute* attribute) {
    if (attribute) attributes_.emplace_back(attribute);
    return attribute;
}

CXMLNode* CXMLNode::FindChild(std::string_view name) const {
    for (const auto& c : children_)
        if (c->name_ && *c->name_ == name) return c.get();
    return nullptr;
}

CXMLAttribute* CXMLNode::FindAttribute(std::string_view name) const {
    for (const auto& a : attributes_)
        if (a->GetName() == name) return a.get();
    return nullptr;
}

CXMLNode* CXMLNode::FindChildByAttribute(std::string_view childName, std::string_view attributeName,
                                         std::string_view value) const {
    for (const auto& c : children_) {
        if (!c->name_ || *c->name_ != childName) continue;
        const CXMLAttribute* a = c->FindAttribute(attributeName);
        if (a && a->GetValue() == value) return c.get();
    }
    return nullptr;
}

CXMLNode* CXMLNode::GetChildNamed(std::string_view name) {
    GetChildren();
    for (CXMLNode* c : childCursor_.list)
        if (c->name_ && *c->name_ == name) return c;
    return nullptr;
}

CXMLAttribute* CXMLNode::FindAttributeNamed(std::string_view name) {
    GetAttributes();
    for (CXMLAttribute* a : attributeCursor_.list)
        if (a->GetName() == name) return a;
    return nullptr;
}

CXMLCursor<CXMLNode>& CXMLNode::GetChildren() {
    childCursor_.Reset();
    for (auto& c : children_) childCursor_.list.push_back(c.get());
    return childCursor_;
}

CXMLCursor<CXMLNode>& CXMLNode::GetChildrenNamed(std::string_view name) {
    childCursor_.Reset();
    for (auto& c : children_)
        if (c->name_ && *c->name_ == name) childCursor_.list.push_back(c.get());
    return childCursor_;
}

CXMLCursor<CXMLAttribute>& CXMLNode::GetAttributes() {
    attributeCursor_.Reset();
    for (auto& a : attributes_) attributeCursor_.list.push_back(a.get());
    return attributeCursor_;
}

void CXMLNode::RemoveChildNamed(std::string_view name) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if ((*it)->name_ && *(*it)->name_ == name) {
            children_.erase(it);
            return;
        }
    }
}

void CXMLNode::RemoveChild(CXMLNode*& node) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() == node) {
            children_.erase(it);
            node = nullptr;
            return;
        }
    }
}

CXMLNode* CXMLNode::Clone() const {
    auto copyShallow = [](const CXMLNode& src) {
        auto* n = new CXMLNode();
        n->name_ = src.name_;
        if (src.text_ && !src.text_->empty()) n->text_ = src.text_;
        for (const auto& a : src.attributes_) n->attributes_.push_back(std::make_unique<CXMLAttribute>(*a));
        n->declaration_ = src.declaration_;
        return n;
    };
    CXMLNode* top = copyShallow(*this);
    std::vector<std::pair<const CXMLNode*, CXMLNode*>> work{{this, top}};
    while (!work.empty()) {
        auto [src, dst] = work.back();
        work.pop_back();
        for (const auto& child : src->children_) {
            CXMLNode* copy = copyShallow(*child);
            dst->children_.emplace_back(copy);
            work.emplace_back(child.get(), copy);
        }
    }
    return top;
}

bool CXMLNode::SetBinary(const std::uint8_t* bytes, std::size_t count) {
    text_.reset();
    std::string encoded(Base64EncodedLength(count), '\0');
    static const std::uint8_t kNone = 0;
    if (Base64Encode(encoded.data(), bytes ? bytes : (count == 0 ? &kNone : nullptr), count) != 0) return false;
    text_ = std::move(encoded);
    return true;
}

std::size_t CXMLNode::DecodeBinary() {
    if (!text_ || text_->empty()) return 0;
    std::vector<std::uint8_t> bytes;
    if (Base64DecodeToBytes(*text_, bytes) != 0 || bytes.empty()) return 0;
    const std::size_t n = bytes.size();
    bytes.push_back(0);
    bytes.push_back(0);
    cache_ = std::move(bytes);
    cacheSize_ = n;
    return n;
}

const std::uint8_t* CXMLNode::GetBinary() {
    DecodeBinary();
    return cache_.empty() ? nullptr : cache_.data();
}

// ---- CXMLParser ---------------------------------------------------------------

CXMLParser::~CXMLParser() = default;

bool CXMLParser::ConvertText(const std::string& text, std::string& out) {
    (void)text;
    (void)out;
    return false;
}

bool CXMLParser::Parse(std::string_view text) {
    std::unique_ptr<CXMLNode> root;
    // Nodes read after the first top-level element was closed are not kept;
    // they (and their subtrees) are owned here until reading ends.
    std::vector<std::unique_ptr<CXMLNode>> dropped;
    std::vector<CXMLNode*> open;
    std::size_t pos = 0;

    for (;;) {
        const std::size_t lt = text.find('<', pos);
        if (lt == std::string_view::npos) break;

        // Text piece before the tag.
        std::string_view piece = TrimView(text.substr(pos, lt - pos));
        if (!piece.empty()) {
            if (open.empty()) return false;
            std::string decoded = DecodeEntities(piece);
            std::string converted;
            if (ConvertText(decoded, converted)) decoded = std::move(converted);
            open.back()->text_ = std::move(decoded);
        }

        const std::size_t gt = text.find('>', lt + 1);
        if (gt == std::string_view::npos) return false;
        std::string_view tag = text.substr(lt + 1, gt - lt - 1);
        pos = gt + 1;
        if (tag.empty()) return false;

        bool declaration = false;
        if (tag.front() == '?') {
            declaration = true;
            while (!tag.empty() && tag.front() == '?') tag.remove_prefix(1);
            while (!tag.empty() && tag.back() == '?') tag.remove_suffix(1);
        }

        if (!tag.empty() && tag.front() == '/') {
            if (open.empty()) return false;
            open.pop_back();
            continue;
        }

        bool empty = false;
        if (!tag.empty() && tag.back() == '/') {
            empty = true;
            tag.remove_suffix(1);
            tag = TrimView(tag);
        }

        auto node = std::make_unique<CXMLNode>();
        node->declaration_ = declaration ? 1 : 0;
        const std::size_t eq = tag.find('=');
        if (eq == std::string_view::npos) {
            node->name_ = std::string(tag);
        } else {
            std::size_t ws = 0;
            while (ws < tag.size() && !IsBlank(tag[ws])) ++ws;
            // A name needs white space before the first "="; `<a="1">` has none.
            std::size_t cursor = 0;
            if (ws < eq) {
                node->name_ = std::string(tag.substr(0, ws));
                cursor = ws;
            } else {
                node->name_ = std::string();
            }
            for (;;) {
                const std::size_t e = tag.find('=', cursor);
                if (e == std::string_view::npos) break;
                std::string_view attrName = TrimView(tag.substr(cursor, e - cursor));
                const std::size_t q1 = tag.find('"', e + 1);
                if (q1 == std::string_view::npos) return false;
                const std::size_t q2 = tag.find('"', q1 + 1);
                if (q2 == std::string_view::npos) return false;
                node->attributes_.push_back(std::make_unique<CXMLAttribute>(
                    std::string(attrName), std::string(tag.substr(q1 + 1, q2 - q1 - 1))));
                cursor = q2 + 1;
            }
        }

        CXMLNode* raw = node.get();
        if (!root) {
            root = std::move(node);
        } else if (!open.empty()) {
            open.back()->children_.push_back(std::move(node));
        } else {
            dropped.push_back(std::move(node));
        }
        if (!empty) open.push_back(raw);
    }

    if (!root) {
        root_.reset();
        return false;
    }
    root_ = std::move(root);
    return true;
}

void CXMLParser::NewDocument(int withEncoding) {
    auto decl = std::make_unique<CXMLNode>("xml");
    decl->declaration_ = 1;
    decl->AppendAttribute("version", "1.0");
    if (withEncoding) decl->AppendAttribute("encoding", "utf-8");
    root_ = std::move(decl);
}

void CXMLParser::SetRoot(CXMLNode* node) { root_.reset(node); }

void CXMLParser::ToString(std::string& out, const CXMLNode* node) const {
    out.clear();
    if (!node) node = root_.get();
    if (!node) return;
    std::string buffer;
    buffer.reserve(1024);
    WriteNode(buffer, node);
    out = std::move(buffer);
}

void CXMLParser::WriteNode(std::string& buffer, const CXMLNode* node) {
    if (!node) return;
    // Depth-first with an explicit stack: an entry with `close` set writes
    // the end tag of its node.
    struct Item {
        const CXMLNode* node;
        bool close;
    };
    std::vector<Item> stack{{node, false}};
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        const CXMLNode* n = item.node;
        if (item.close) {
            buffer += "</";
            buffer += n->GetName();
            buffer += '>';
            continue;
        }
        buffer += '<';
        if (n->declaration_) buffer += '?';
        buffer += n->GetName();
        for (const auto& a : n->attributes_) {
            buffer += ' ';
            buffer += a->GetName();
            buffer += "=\"";
            buffer += a->GetValue();
            buffer += '"';
        }
        if (n->declaration_) buffer += '?';
        const bool emptyForm = n->children_.empty() && (!n->text_ || n->text_->empty());
        if (emptyForm) buffer += " /";
        buffer += '>';
        if (n->text_ && !n->text_->empty()) AppendEscaped(buffer, *n->text_);
        if (!n->declaration_ && !emptyForm) stack.push_back({n, true});
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back({it->get(), false});
    }
}

}  // namespace qel

#include "platform/xbase/relate4.h"

#include <algorithm>
#include <cctype>
#include <list>
#include <set>

namespace xbase {

struct Relate4::Node {
    Data4* data = nullptr;
    Node* parent = nullptr;
    Expr4 masterExpr;  // on the parent's table
    TagData* tag = nullptr;
    int type = relate4exact;
    int action = relate4blank;
    std::list<std::unique_ptr<Node>> kids;
    std::list<Relate4> handles;
};

Data4* Relate4::data() const { return node_ ? node_->data : nullptr; }

int Relate4::type(int t) {
    if (!node_) return e4parm;
    if (t != relate4exact && t != relate4scan && t != relate4approx) return e4parm;
    node_->type = t;
    return 0;
}

int Relate4::errorAction(int a) {
    if (!node_) return e4parm;
    if (a != relate4blank && a != relate4skipRec && a != relate4terminate) return e4parm;
    const int old = node_->action;
    node_->action = a;
    return old;
}

Relate4 Relate4::createSlave(Data4& slave, const char* masterExpr, const Tag4& slaveTag) {
    Relate4 r;
    if (!node_ || !set_ || !slaveTag.isValid() || slaveTag.data() != &slave) {
        if (node_ && node_->data) node_->data->codeBase().error(e4parm, "a slave needs one of its own tags");
        return r;
    }
    auto n = std::make_unique<Node>();
    n->data = &slave;
    n->parent = node_;
    n->tag = slaveTag.internal();
    if (n->masterExpr.parse(*node_->data, masterExpr) != 0) return r;
    r.set_ = set_;
    r.node_ = n.get();
    node_->kids.push_back(std::move(n));
    set_->built_ = false;
    return r;
}

Relate4set::Relate4set() = default;
Relate4set::Relate4set(Data4& master) { init(master); }
Relate4set::~Relate4set() = default;

int Relate4set::init(Data4& master) {
    root_ = std::make_unique<Node>();
    root_->data = &master;
    node_ = root_.get();
    set_ = this;
    built_ = false;
    query_.clear();
    sort_.clear();
    rows_.clear();
    cursor_ = -1;
    return master.isValid() ? 0 : e4struct;
}

int Relate4set::querySet(const char* e) {
    query_ = e ? e : "";
    built_ = false;
    return 0;
}

int Relate4set::sortSet(const char* e) {
    sort_ = e ? e : "";
    built_ = false;
    return 0;
}

int Relate4set::free(int closeFiles) {
    if (closeFiles && root_) {
        std::vector<Data4*> all;
        std::vector<Node*> stack{root_.get()};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            all.push_back(n->data);
            for (auto& k : n->kids) stack.push_back(k.get());
        }
        for (Data4* d : all) d->close();
    }
    root_.reset();
    node_ = nullptr;
    rows_.clear();
    order_.clear();
    built_ = false;
    return 0;
}

namespace {

std::string normalize(std::string_view s) {
    std::string r;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) r.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    while (r.size() >= 2 && r.front() == '(' && r.back() == ')') {
        int depth = 0;
        bool wraps = true;
        for (size_t i = 0; i < r.size(); ++i) {
            if (r[i] == '(') ++depth;
            if (r[i] == ')') --depth;
            if (depth == 0 && i + 1 < r.size()) { wraps = false; break; }
        }
        if (!wraps) break;
        r = r.substr(1, r.size() - 2);
    }
    return r;
}

std::string stripOuter(std::string s) {
    for (;;) {
        const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
        if (a == std::string::npos) return {};
        s = s.substr(a, b - a + 1);
        if (s.front() != '(' || s.back() != ')') return s;
        int depth = 0;
        char quote = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            if (quote) { if (c == quote) quote = 0; continue; }
            if (c == '"' || c == '\'') { quote = c; continue; }
            if (c == '(') ++depth;
            else if (c == ')' && --depth == 0 && i + 1 < s.size()) return s;  // "(a) op (b)"
        }
        s = s.substr(1, s.size() - 2);
    }
}

// Top-level ".AND." conjuncts of an expression (outside quotes and parentheses).
std::vector<std::string> conjuncts(const std::string& q) {
    const std::string s = stripOuter(q);
    std::vector<std::string> out;
    int depth = 0;
    char quote = 0;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) { if (c == quote) quote = 0; continue; }
        if (c == '"' || c == '\'') { quote = c; continue; }
        if (c == '(') ++depth;
        else if (c == ')') --depth;
        else if (depth == 0 && c == '.' && i + 5 <= s.size()) {
            std::string w = s.substr(i, 5);
            for (char& x : w) x = static_cast<char>(std::toupper(static_cast<unsigned char>(x)));
            if (w == ".AND.") {
                out.push_back(stripOuter(s.substr(start, i - start)));
                start = i + 5;
                i += 4;
            }
        }
    }
    out.push_back(stripOuter(s.substr(start)));
    return out;
}

// Splits "lhs op rhs" at a top-level comparison.
bool splitComparison(const std::string& c, std::string& lhs, std::string& op, std::string& rhs) {
    int depth = 0;
    char quote = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const char ch = c[i];
        if (quote) { if (ch == quote) quote = 0; continue; }
        if (ch == '"' || ch == '\'') { quote = ch; continue; }
        if (ch == '(') ++depth;
        else if (ch == ')') --depth;
        else if (depth == 0 && (ch == '=' || ch == '<' || ch == '>')) {
            size_t len = 1;
            if (i + 1 < c.size() && (c[i + 1] == '=' || (ch == '<' && c[i + 1] == '>'))) len = 2;
            op = c.substr(i, len);
            if (op == "<>" || op == "==") return false;
            lhs = c.substr(0, i);
            rhs = c.substr(i + len);
            return true;
        }
    }
    return false;
}

bool constantText(const std::string& s) {
    char quote = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) { if (c == quote) quote = 0; continue; }
        if (c == '"' || c == '\'') { quote = c; continue; }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t e = i;
            while (e < s.size() && (std::isalnum(static_cast<unsigned char>(s[e])) || s[e] == '_')) ++e;
            size_t f = e;
            while (f < s.size() && s[f] == ' ') ++f;
            if (f >= s.size() || s[f] != '(') return false;  // a field name
            i = e - 1;
        }
    }
    return true;
}

}  // namespace

std::vector<long> Relate4set::candidates(bool& ordered) {
    Data4& m = *root_->data;
    ordered = true;
    plan_.clear();
    std::vector<long> out;
    // Planner: a conjunct "tag-expression op constant" on one of the master's tags.
    if (!query_.empty()) {
        for (const std::string& c : conjuncts(query_)) {
            std::string lhs, op, rhs;
            if (!splitComparison(c, lhs, op, rhs) || !constantText(rhs)) continue;
            const std::string nl = normalize(lhs);
            for (auto& tp : m.tagList()) {
                TagData& t = *tp;
                if (!t.filterText.empty() && normalize(t.filterText) != ".NOT.DELETED()") continue;
                if (normalize(t.exprText) != nl) continue;
                if (m.tagParsed(t) != 0) { m.codeBase().errorSet(0); continue; }
                if (!t.filterText.empty() && normalize(query_).find(".NOT.DELETED()") == std::string::npos) continue;
                Expr4 value;
                if (value.parse(m, rhs.c_str()) != 0) { m.codeBase().errorSet(0); continue; }
                const char vt = value.type() == 'D' ? 'D' : value.type();
                if (vt != t.keyType) continue;
                std::string key;
                bool partial = false;
                if (t.keyType == 'C') {
                    key = value.value().text;
                    if (key.size() > static_cast<size_t>(t.keyLen)) key.resize(static_cast<size_t>(t.keyLen));
                    partial = true;
                } else {
                    key = value.key();
                }
                // The range [from, to) in (key, record) order: `below` says whether
                // an entry is still before its end.
                const std::string prefixHi = [&] {
                    std::string h = key;
                    h.append(static_cast<size_t>(t.keyLen) - std::min(h.size(), static_cast<size_t>(t.keyLen)), '\xFF');
                    return h;
                }();
                const IndexEntry lowest{std::string(), 0};
                const IndexEntry atKey{key, 0};
                const IndexEntry pastKey = partial ? IndexEntry{prefixHi, 0xFFFFFFFFu} : IndexEntry{key, 0xFFFFFFFFu};
                IndexEntry from = lowest;
                std::function<bool(const IndexEntry&)> below = [](const IndexEntry&) { return true; };
                if (op == "=") { from = atKey; below = [&](const IndexEntry& x) { return x < pastKey; }; }
                else if (op == ">=") from = atKey;
                else if (op == ">") from = pastKey;
                else if (op == "<=") below = [&](const IndexEntry& x) { return x < pastKey; };
                else if (op == "<") below = [&](const IndexEntry& x) { return x < atKey; };
                else continue;
                std::vector<long> found;
                const int walked = m.tagWalk(t, from, [&](const IndexEntry& x) {
                    if (!below(x)) return false;
                    found.push_back(static_cast<long>(x.rec));
                    return true;
                });
                if (walked != 0) { m.codeBase().errorSet(0); continue; }
                out = std::move(found);
                plan_ = "tag " + t.name + " " + op;
                Tag4 sel = m.tagSelected();
                if (sel.internal() != &t) {
                    std::sort(out.begin(), out.end());
                    ordered = sel.internal() == nullptr;
                }
                if (!ordered && m.tagReady(*sel.internal()) != 0) ordered = false;
                else if (!ordered) {
                    // Keep the master's own order: walk it and keep the candidates.
                    std::set<long> keep(out.begin(), out.end());
                    out.clear();
                    for (const IndexEntry& x : sel.internal()->entries)
                        if (keep.count(static_cast<long>(x.rec))) out.push_back(static_cast<long>(x.rec));
                    ordered = true;
                }
                return out;
            }
        }
    }
    plan_ = "scan";
    Tag4 sel = m.tagSelected();
    if (sel.isValid() && m.tagReady(*sel.internal()) == 0) {
        TagData& t = *sel.internal();
        if (t.descending)
            for (auto it = t.entries.rbegin(); it != t.entries.rend(); ++it) out.push_back(static_cast<long>(it->rec));
        else
            for (const IndexEntry& x : t.entries) out.push_back(static_cast<long>(x.rec));
    } else {
        const long n = m.recCount();
        for (long r = 1; r <= n; ++r) out.push_back(r);
    }
    return out;
}

int Relate4set::expand(size_t ni, std::vector<long>& recs, std::vector<std::vector<long>>& out, int& status) {
    if (ni == order_.size()) {
        out.push_back(recs);
        return 0;
    }
    Node* n = order_[ni];
    // Position the parent of this node (ancestors are positioned by the callers).
    size_t pi = 0;
    for (; pi < order_.size(); ++pi)
        if (order_[pi] == n->parent) break;
    Data4& parent = *n->parent->data;
    if (parent.recNo() != recs[pi] || parent.eof() != (recs[pi] == 0)) {
        if (recs[pi] == 0) parent.go(0); else parent.go(recs[pi]);
    }
    std::vector<long> matches;
    if (recs[pi] != 0) {
        if (int rc = n->data->tagParsed(*n->tag); rc != 0) return rc;
        const std::string full = n->masterExpr.key();
        std::string key = full;
        bool partial = false;
        if (n->tag->keyType == 'C') {
            partial = true;
            while (!key.empty() && key.back() == ' ') key.pop_back();  // compare over the value's own length
            if (key.size() > static_cast<size_t>(n->tag->keyLen)) key.resize(static_cast<size_t>(n->tag->keyLen));
        } else if (n->masterExpr.type() != n->tag->keyType && !(n->tag->keyType == 'N' && n->masterExpr.type() == 'N')) {
            return n->data->codeBase().error(e4expr, "relation expression type does not match the slave tag");
        }
        auto match = [&](const IndexEntry& x) { return partial ? x.key.compare(0, key.size(), key) == 0 : x.key == key; };
        const int walked = n->data->tagWalk(*n->tag, {key, 0}, [&](const IndexEntry& x) {
            if (n->type == relate4scan) {
                if (!match(x)) return false;
                matches.push_back(static_cast<long>(x.rec));
                return true;
            }
            if (match(x) || n->type == relate4approx) matches.push_back(static_cast<long>(x.rec));
            return false;
        });
        if (walked != 0) return walked;
    }
    if (matches.empty()) {
        if (n->action == relate4skipRec) return 0;
        if (n->action == relate4terminate) { status = relate4terminate; return relate4terminate; }
        matches.push_back(0);
    }
    for (long m : matches) {
        recs[ni] = m;
        if (int rc = expand(ni + 1, recs, out, status); rc != 0) return rc;
    }
    recs[ni] = 0;
    return 0;
}

int Relate4set::build() {
    if (!root_ || !root_->data->isValid()) return e4struct;
    Data4& m = *root_->data;
    Code4& code = m.codeBase();
    order_.clear();
    std::vector<Node*> stack{root_.get()};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        order_.push_back(n);
        for (auto it = n->kids.rbegin(); it != n->kids.rend(); ++it) stack.push_back(it->get());
    }
    Expr4 query, sort;
    if (!query_.empty()) {
        if (query.parse(m, query_.c_str()) != 0) return code.errorCode;
        if (query.type() != 'L') return code.error(e4expr, "query \"" + query_ + "\" is not logical");
    }
    if (!sort_.empty() && sort.parse(m, sort_.c_str()) != 0) return code.errorCode;
    for (Node* n : order_)
        if (int rc = n->data->write(); rc != 0) return rc;
    bool ordered;
    const std::vector<long> masters = candidates(ordered);
    std::vector<std::vector<long>> rows;
    std::vector<std::string> keys;
    std::vector<std::vector<long>> part;
    for (long r : masters) {
        if (m.go(r) != 0) continue;
        std::vector<long> recs(order_.size(), 0);
        recs[0] = r;
        part.clear();
        int status = 0;
        const int rc = expand(1, recs, part, status);
        if (status == relate4terminate) { rows_.clear(); return relate4terminate; }
        if (rc < 0) return rc;
        for (auto& row : part) {
            if (!query_.empty() || !sort_.empty()) {
                for (size_t i = 0; i < order_.size(); ++i) {
                    Data4& d = *order_[i]->data;
                    if (d.recNo() != row[i] || (row[i] == 0) != d.eof()) d.go(row[i]);
                }
            }
            if (!query_.empty() && !query.isTrue()) continue;
            if (!sort_.empty()) keys.push_back(sort.key());
            rows.push_back(row);
        }
    }
    if (!sort_.empty()) {
        std::vector<size_t> idx(rows.size());
        for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
        std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
        std::vector<std::vector<long>> sorted;
        sorted.reserve(rows.size());
        for (size_t i : idx) sorted.push_back(std::move(rows[i]));
        rows.swap(sorted);
    }
    rows_ = std::move(rows);
    built_ = true;
    return 0;
}

int Relate4set::position(size_t row) {
    const std::vector<long>& recs = rows_[row];
    for (size_t i = 0; i < order_.size(); ++i) {
        const int rc = order_[i]->data->go(recs[i]);
        if (rc < 0) return rc;
    }
    return 0;
}

int Relate4set::top() {
    if (int rc = build(); rc != 0) return rc;
    if (rows_.empty()) {
        cursor_ = 0;
        root_->data->go(0);
        return r4eof;
    }
    cursor_ = 0;
    return position(0);
}

int Relate4set::bottom() {
    if (int rc = build(); rc != 0) return rc;
    if (rows_.empty()) {
        cursor_ = 0;
        root_->data->go(0);
        return r4eof;
    }
    cursor_ = static_cast<long>(rows_.size()) - 1;
    return position(static_cast<size_t>(cursor_));
}

int Relate4set::skip(long n) {
    if (!built_) return top() == 0 && n > 0 ? skip(n) : r4eof;
    if (n < 0 && !skipEnabled_) return root_->data->codeBase().error(e4parm, "backward skip needs skipping enabled");
    const long target = cursor_ + n;
    if (target >= static_cast<long>(rows_.size())) {
        cursor_ = static_cast<long>(rows_.size());
        for (Node* node : order_) node->data->go(0);
        return r4eof;
    }
    if (target < 0) {
        cursor_ = 0;
        if (!rows_.empty()) position(0);
        return r4bof;
    }
    cursor_ = target;
    return position(static_cast<size_t>(cursor_));
}

int Relate4set::skipMaster(long n) {
    if (!built_) return r4eof;
    long c = cursor_;
    for (long k = 0; k < n; ++k) {
        if (c >= static_cast<long>(rows_.size())) break;
        const long master = rows_[static_cast<size_t>(c)][0];
        while (c < static_cast<long>(rows_.size()) && rows_[static_cast<size_t>(c)][0] == master) ++c;
    }
    return skip(c - cursor_);
}

long Relate4set::count() {
    if (!built_) {
        if (int rc = build(); rc != 0) return rc < 0 ? rc : 0;
        cursor_ = 0;
    }
    return static_cast<long>(rows_.size());
}

int Relate4set::doAll() {
    if (!root_) return e4struct;
    Data4& m = *root_->data;
    if (m.eof()) return r4eof;
    std::vector<long> recs(order_.empty() ? 1 : order_.size(), 0);
    if (order_.empty()) {
        std::vector<Node*> stack{root_.get()};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            order_.push_back(n);
            for (auto it = n->kids.rbegin(); it != n->kids.rend(); ++it) stack.push_back(it->get());
        }
        recs.assign(order_.size(), 0);
    }
    recs[0] = m.recNo();
    std::vector<std::vector<long>> part;
    int status = 0;
    const int rc = expand(1, recs, part, status);
    if (rc != 0) return rc;
    if (part.empty()) return relate4skipRec;
    for (size_t i = 1; i < order_.size(); ++i) order_[i]->data->go(part[0][i]);
    return 0;
}

Relate4set* relate4init(Data4* master) {
    if (!master) return nullptr;
    auto* r = new Relate4set();
    if (r->init(*master) != 0) { delete r; return nullptr; }
    return r;
}

Relate4* relate4createSlave(Relate4* master, Data4* slave, const char* masterExpr, Tag4* slaveTag) {
    if (!master || !slave || !slaveTag || !master->isValid()) return nullptr;
    Relate4 r = master->createSlave(*slave, masterExpr, *slaveTag);
    if (!r.isValid()) return nullptr;
    // The handle lives as long as the relation's node.
    r.node_->handles.push_back(r);
    return &r.node_->handles.back();
}

int relate4type(Relate4* r, int t) { return r ? r->type(t) : e4parm; }
int relate4errorAction(Relate4* r, int a) { return r ? r->errorAction(a) : e4parm; }
int relate4querySet(Relate4set* r, const char* e) { return r ? r->querySet(e) : e4parm; }
int relate4sortSet(Relate4set* r, const char* e) { return r ? r->sortSet(e) : e4parm; }
int relate4skipEnable(Relate4set* r, int on) { return r ? r->skipEnable(on) : e4parm; }
long relate4count(Relate4set* r) { return r ? r->count() : e4parm; }
int relate4top(Relate4set* r) { return r ? r->top() : e4parm; }
int relate4bottom(Relate4set* r) { return r ? r->bottom() : e4parm; }
int relate4skip(Relate4set* r, long n) { return r ? r->skip(n) : e4parm; }
int relate4skipMaster(Relate4set* r, long n) { return r ? r->skipMaster(n) : e4parm; }
int relate4free(Relate4set* r, int closeFiles) {
    if (!r) return 0;
    const int rc = r->free(closeFiles);
    delete r;
    return rc;
}

}  // namespace xbase

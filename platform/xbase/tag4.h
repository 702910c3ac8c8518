// Tags of a table's production index: the description they are created
// from, their keys and the state the engine keeps of each, and the tag
// handles callers select and seek through.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/code4.h"
#include "platform/xbase/expr4.h"
#include "platform/xbase/xbase_codes.h"

namespace xbase {

class Data4;

struct Tag4infoItem {
    std::string name;
    std::string expression;
    std::string filter;  // empty: no filter
    int unique = 0;      // 0, r4unique (refuse) or r4uniqueContinue (keep the first)
    int descending = 0;  // 0 or r4descending
};

class Tag4info {
public:
    Tag4info() = default;
    explicit Tag4info(Code4&) {}
    int add(const char* name, const char* expr, const char* filter = nullptr, int unique = 0, int descending = 0);
    void free() { items.clear(); }
    int numTags() const { return static_cast<int>(items.size()); }
    std::vector<Tag4infoItem> items;
};

struct IndexEntry {
    std::string key;
    std::uint32_t rec = 0;
    bool operator<(const IndexEntry& o) const {
        const int c = key.compare(o.key);
        return c != 0 ? c < 0 : rec < o.rec;
    }
};

struct TagData {
    std::string name;  // upper case
    std::string exprText, filterText;
    Expr4 expr, filter;
    int unique = 0;
    bool descending = false;
    char keyType = 'C';
    int keyLen = 0;
    // expr, filter and keyType are good (see Data4::tagParsed).
    bool parsed = true;
    // A tag opened from the index file starts unread (`loaded` false, `entries`
    // empty): seeks, single steps, short ranges and the unique check of a
    // write read its pages on demand; the tag is read whole (Data4::tagReady)
    // for a long walk, a multi-step skip or a rewrite of the index file.
    bool loaded = true;
    std::uint32_t headerAt = 0;  // the tag's header in the index file
    mutable long pageSteps = 0;  // single steps through the pages since the last seek, top or bottom
    // Key changes made since the file was written (by us or by other
    // writers), held apart from the pages while the tag is unread.
    std::set<IndexEntry> added, removed;
    // Our own key changes since the index file was last written, in order
    // (true insert, false remove): a flush writes just the pages they touch.
    std::vector<std::pair<bool, IndexEntry>> unsaved;
    // Answers whether the change may have changed the tag (always for an
    // unread tag, whose pages are not looked at).
    bool applyChange(bool insert, const IndexEntry& e) {
        cursorSet = false;
        if (loaded) return insert ? entries.insert(e).second : entries.erase(e) != 0;
        if (insert) {
            if (!removed.erase(e)) added.insert(e);
        } else if (!added.erase(e)) {
            removed.insert(e);
        }
        return true;
    }
    std::set<IndexEntry> entries;
    // Where the table's last step through `entries` landed; good until the
    // entries change (every change clears cursorSet).
    std::set<IndexEntry>::const_iterator cursor;
    bool cursorSet = false;
};

class Tag4 {
public:
    Tag4() = default;
    Tag4(Data4& d, const char* name) { init(d, name); }
    int init(Data4& d, const char* name);  // 0 or r4noTag
    bool isValid() const { return tag_ != nullptr; }
    const char* alias() const;
    const char* name() const { return alias(); }
    const char* expr() const;
    const char* filter() const;
    int unique() const;
    int descending() const;
    int keyLen() const;
    // Seek through this tag without moving the table: 0 found, 2 after, 3 eof.
    int seek(const char* text) const;
    int seek(double value) const;
    Data4* data() const { return data_; }
    TagData* internal() const { return tag_; }

private:
    friend class Data4;
    Data4* data_ = nullptr;
    TagData* tag_ = nullptr;
};

}  // namespace xbase

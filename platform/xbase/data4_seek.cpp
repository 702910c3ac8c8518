// Selecting tags and seeking on them.
#include "platform/xbase/data4.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/xbase/data4_internal.h"
#include "platform/xbase/datetime4.h"

namespace xbase {

using namespace detail;

int Data4::select(const char* tagName) {
    if (!open_) return err(e4struct, "the table is not open");
    if (!tagName || !*tagName) { selected_ = nullptr; return 0; }
    const std::string n = upperAscii(trimBlanks(tagName));
    for (auto& t : tags_) {
        if (t->name == n) {
            selected_ = t.get();
            notePosition();
            return 0;
        }
    }
    selected_ = nullptr;
    return r4noTag;
}

int Data4::select(const Tag4& tag) {
    if (!tag.isValid() || tag.data_ != this) { selected_ = nullptr; return 0; }
    return select(tag.tag_->name.c_str());
}

Tag4 Data4::tagSelected() {
    Tag4 t;
    if (selected_) { t.data_ = this; t.tag_ = selected_; }
    return t;
}

Tag4 Data4::tag(int i) {
    Tag4 t;
    if (i >= 0 && i < numTags()) { t.data_ = this; t.tag_ = tags_[static_cast<size_t>(i)].get(); }
    return t;
}

std::string Data4::seekKeyForText(const TagData& t, const char* text, int len, bool& partial, int& errOut) const {
    errOut = tagParsed(t);
    partial = false;
    if (errOut != 0) return std::string();
    std::string_view s(text ? text : "", len >= 0 ? static_cast<size_t>(len) : (text ? std::strlen(text) : 0));
    switch (t.keyType) {
        case 'C':
            partial = true;
            return std::string(s.substr(0, std::min<size_t>(s.size(), static_cast<size_t>(t.keyLen))));
        case 'N': return Expr4::numberKey(std::strtod(std::string(s).c_str(), nullptr));
        case 'D': {
            std::int32_t jd = 0;
            if (!parseDateText(s, jd)) errOut = e4parm;
            return Expr4::numberKey(jd);
        }
        case 'T': {
            std::int32_t jd = 0, ms = 0;
            if (!parseDateTimeText(s, jd, ms)) errOut = e4parm;
            return Expr4::dateTimeKey(jd, ms);
        }
        default:
            return std::string(1, !s.empty() && std::strchr("TtYy", s[0]) ? 'T' : 'F');
    }
}

// Answers 0 (found), 2 (after) or 3 (eof); `at` is the entry the tag order reaches.
int Data4::seekEntry(const TagData& t, const std::string& key, bool partial, IndexEntry& at) const {
    auto matches = [&](const IndexEntry& x) {
        return partial ? x.key.compare(0, key.size(), key) == 0 : x.key == key;
    };
    // Descending: the first entry in tag order that is not above the key,
    // which is the highest among the matches.
    std::string hi = key;
    if (t.descending && partial)
        hi.append(static_cast<size_t>(t.keyLen) - std::min<size_t>(key.size(), static_cast<size_t>(t.keyLen)), '\xFF');
    if (onPages(t)) {
        t.pageSteps = 0;  // a walk from here counts its steps afresh
        const int rc = t.descending ? pageFind(t, true, {hi, 0xFFFFFFFFu}, at) : pageFind(t, false, {key, 0}, at);
        if (rc < 0) return rc;
        if (rc == 1) return r4eof;
        return matches(at) ? 0 : r4after;
    }
    if (int rc = tagReady(t); rc != 0) return rc;
    const auto& e = t.entries;
    if (!t.descending) {
        auto it = e.lower_bound({key, 0});
        if (it == e.end()) return r4eof;
        at = *it;
        return matches(at) ? 0 : r4after;
    }
    auto it = e.upper_bound({hi, 0xFFFFFFFFu});
    if (it == e.begin()) return r4eof;
    at = *--it;
    return matches(at) ? 0 : r4after;
}

int Data4::tagSeek(TagData& t, const std::string& key, bool partial, std::uint32_t* recOut) const {
    IndexEntry at;
    const int rc = seekEntry(t, key, partial, at);
    if (rc < 0) return rc;
    if (rc != r4eof && recOut) *recOut = at.rec;
    return rc;
}

int Data4::seek(const char* text) { return seek(text, text ? static_cast<int>(std::strlen(text)) : 0); }

// What every seek does first: 0, or what stops it.
int Data4::readyToSeek() {
    if (!open_) return err(e4struct, "the table is not open");
    if (int rc = flushRecord(); rc != 0) return rc;
    appending_ = false;
    if (int rc = refreshShared(); rc != 0) return rc;
    if (!selected_) return r4noTag;
    return tagParsed(*selected_);
}

int Data4::seek(const char* bytes, int len) {
    if (int rc = readyToSeek(); rc != 0) return rc;
    bool partial;
    int e;
    const std::string key = seekKeyForText(*selected_, bytes, len, partial, e);
    if (e) return err(e, "seek text does not fit the tag's key type");
    return seekTo(key, partial);
}

// Moves to the first entry the key reaches in the selected tag: 0, 2 or 3.
int Data4::seekTo(const std::string& key, bool partial) {
    lastSeekKey_ = key;
    lastSeekPartial_ = partial;
    IndexEntry at;
    const int rc = seekEntry(*selected_, key, partial, at);
    if (rc < 0) return rc;
    if (rc == r4eof) return eofPosition();
    positionOnEntry(at);
    return rc;
}

int Data4::seek(double value) {
    if (int rc = readyToSeek(); rc != 0) return rc;
    if (selected_->keyType != 'N' && selected_->keyType != 'D') {
        char b[64];
        std::snprintf(b, sizeof b, "%.0f", value);
        return seek(b);
    }
    return seekTo(Expr4::numberKey(value), false);
}

int Data4::seekNext(const char* text) {
    if (!open_) return err(e4struct, "the table is not open");
    if (!selected_) return r4noTag;
    if (int rc = tagParsed(*selected_); rc != 0) return rc;
    bool partial;
    int e;
    const std::string key = seekKeyForText(*selected_, text, text ? static_cast<int>(std::strlen(text)) : 0, partial, e);
    if (e) return err(e, "seek text does not fit the tag's key type");
    auto matches = [&](const IndexEntry& x) { return partial ? x.key.compare(0, key.size(), key) == 0 : x.key == key; };
    if (eof_ || !matches(currentPosition())) return seek(text);
    if (int rc = flushRecord(); rc != 0) return rc;
    if (int rc = refreshShared(); rc != 0) return rc;
    const int rc = moveInTag(1);
    if (rc != 0) return rc == r4bof ? r4eof : rc;
    return matches(pos_) ? 0 : r4after;
}

int Data4::seekNext(double value) {
    if (!open_) return err(e4struct, "the table is not open");
    if (!selected_) return r4noTag;
    const std::string key = Expr4::numberKey(value);
    if (eof_ || currentPosition().key != key) return seek(value);
    if (int rc = flushRecord(); rc != 0) return rc;
    const int rc = moveInTag(1);
    if (rc != 0) return rc == r4bof ? r4eof : rc;
    return pos_.key == key ? 0 : r4after;
}

}  // namespace xbase

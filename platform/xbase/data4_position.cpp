// Moving through the table: record order or the selected tag's order.
#include "platform/xbase/data4.h"

#include <set>
#include <string>

#include "platform/xbase/cdx_file.h"
#include "platform/xbase/data4_internal.h"

namespace xbase {

using namespace detail;

int Data4::go(long rec) {
    if (!open_) return err(e4struct, "the table is not open");
    if (int rc = flushRecord(); rc != 0) return rc;
    if (appending_) { appending_ = false; changed_ = false; }
    // A record within the count last read is there still (a shared table
    // only grows, and a pack elsewhere shortens the file, which the read
    // finds): the header is read again only for a record past that count, or
    // when the read finds the end.
    if (rec > recCount_) recCount();
    if (rec < 1 || rec > recCount_) return eofPosition();
    int rc = readRecord(rec);
    if (rc == r4eof) {
        recCount();
        return eofPosition();
    }
    if (rc == 0 && selected_) notePosition();
    return rc;
}

int Data4::positionOnEntry(const IndexEntry& e) {
    pos_ = e;
    posPending_ = false;
    return readRecord(static_cast<long>(e.rec));
}

// The current record's place in the selected tag is worked out when a move
// or a seek-next needs it, not at every go() or select(): a key expression
// over a wide field costs more than the move itself.
void Data4::notePosition() {
    if (!selected_ || eof_) return;
    if (!changed_) {
        posPending_ = true;  // from the record as read (rec_ equals diskRec_ now)
        return;
    }
    std::string key;
    keysFor(*selected_, key);
    pos_ = {std::move(key), static_cast<std::uint32_t>(recNo_)};
    posPending_ = false;
}

const IndexEntry& Data4::currentPosition() {
    if (posPending_ && selected_) {
        std::string key;
        rec_.swap(diskRec_);
        keysFor(*selected_, key);
        rec_.swap(diskRec_);
        pos_ = {std::move(key), static_cast<std::uint32_t>(recNo_)};
    }
    posPending_ = false;
    return pos_;
}

int Data4::top() {
    if (!open_) return err(e4struct, "the table is not open");
    if (int rc = flushRecord(); rc != 0) return rc;
    appending_ = false;
    if (int rc = refreshShared(); rc != 0) return rc;
    if (!selected_) return recCount_ > 0 ? readRecord(1) : eofPosition();
    if (onPages(*selected_)) {
        selected_->pageSteps = 0;
        IndexEntry at;
        const int rc = selected_->descending ? pageFind(*selected_, true, {std::string(241, '\xFF'), 0xFFFFFFFFu}, at)
                                             : pageFind(*selected_, false, {std::string(), 0}, at);
        if (rc < 0) return rc;
        return rc == 1 ? eofPosition() : positionOnEntry(at);
    }
    if (int rc = tagReady(*selected_); rc != 0) return rc;
    auto& e = selected_->entries;
    if (e.empty()) return eofPosition();
    return positionOnEntry(*(selected_->descending ? std::prev(e.end()) : e.begin()));
}

int Data4::bottom() {
    if (!open_) return err(e4struct, "the table is not open");
    if (int rc = flushRecord(); rc != 0) return rc;
    appending_ = false;
    if (int rc = refreshShared(); rc != 0) return rc;
    if (!selected_) return recCount_ > 0 ? readRecord(recCount_) : eofPosition();
    if (onPages(*selected_)) {
        selected_->pageSteps = 0;
        IndexEntry at;
        const int rc = selected_->descending ? pageFind(*selected_, false, {std::string(), 0}, at)
                                             : pageFind(*selected_, true, {std::string(241, '\xFF'), 0xFFFFFFFFu}, at);
        if (rc < 0) return rc;
        return rc == 1 ? eofPosition() : positionOnEntry(at);
    }
    if (int rc = tagReady(*selected_); rc != 0) return rc;
    auto& e = selected_->entries;
    if (e.empty()) return eofPosition();
    return positionOnEntry(*(selected_->descending ? e.begin() : std::prev(e.end())));
}

int Data4::skip(long n) {
    if (!open_) return err(e4struct, "the table is not open");
    if (int rc = flushRecord(); rc != 0) return rc;
    appending_ = false;
    if (int rc = refreshShared(); rc != 0) return rc;
    if (n == 0) return eof_ ? r4eof : 0;
    if (!selected_) {
        if (eof_ && n > 0) return r4eof;
        const long from = eof_ ? recCount_ + 1 : recNo_;
        const long target = from + n;
        if (target > recCount_) return eofPosition();
        if (target < 1) {
            if (recCount_ < 1) return eofPosition();
            readRecord(1);
            return bofPosition();
        }
        return readRecord(target);
    }
    return moveInTag(n);
}

int Data4::moveInTag(long n) {
    if (onPages(*selected_) && !eof_ && (n == 1 || n == -1) && ++selected_->pageSteps <= kPageStepsBeforeRead)
        return pageStep(n);
    if (int rc = tagReady(*selected_); rc != 0) return rc;
    TagData& t = *selected_;
    auto& e = t.entries;
    if (e.empty()) return eofPosition();
    const bool asc = !t.descending;
    // Lands on an entry, remembering where it is for the next step.
    auto land = [&](std::set<IndexEntry>::const_iterator at) {
        t.cursor = at;
        t.cursorSet = true;
        return positionOnEntry(*at);
    };
    // Steps forward in the tag's order are +1 in ascending sets.
    const long steps = asc ? n : -n;
    if (eof_) {
        if (n > 0) return r4eof;
        // from the end of the tag order
        auto it = asc ? e.end() : e.begin();
        long k = -n;  // steps backwards in tag order
        if (asc) {
            while (k > 0 && it != e.begin()) { --it; --k; }
            if (k > 0) { positionOnEntry(*e.begin()); return bofPosition(); }
            return land(it);
        }
        // descending: backwards in tag order is forwards in the set, starting before begin()
        --k;
        while (k > 0 && it != e.end()) { ++it; --k; }
        if (it == e.end()) { positionOnEntry(*std::prev(e.end())); return bofPosition(); }
        return land(it);
    }
    const IndexEntry& from = currentPosition();
    // Where the last step landed, while the tag has not changed since; else a search.
    const bool atCursor = t.cursorSet && t.cursor != e.end() && t.cursor->rec == from.rec && t.cursor->key == from.key;
    auto it = atCursor ? t.cursor : e.lower_bound(from);
    const bool exact = atCursor || (it != e.end() && it->key == from.key && it->rec == from.rec);
    if (steps > 0) {
        long k = steps;
        if (!exact) --k;  // the current entry left the tag: lower_bound is already the next one
        if (it == e.end()) return eofPosition();
        while (k > 0) {
            ++it;
            --k;
            if (it == e.end()) break;
        }
        if (it == e.end()) {
            if (asc) return eofPosition();
            positionOnEntry(*std::prev(e.end()));
            return bofPosition();
        }
        return land(it);
    }
    long k = -steps;
    while (k > 0) {
        if (it == e.begin()) {
            if (asc) { positionOnEntry(*e.begin()); return bofPosition(); }
            return eofPosition();
        }
        --it;
        --k;
    }
    return land(it);
}

}  // namespace xbase

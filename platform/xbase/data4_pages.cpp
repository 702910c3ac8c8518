// Reading a tag that is not read whole: finds through its pages with the
// changes other writers made since, checked against writers of pages in
// other processes.
#include "platform/xbase/data4.h"

#include <thread>

#include "platform/xbase/cdx_file.h"
#include "platform/xbase/data4_internal.h"

namespace xbase {

using namespace detail;

bool Data4::onPages(const TagData& t) const {
    return !t.loaded && cdxFd_ >= 0 && cdxPages_;
}

// The pages merged with the key changes other writers made since (`added`,
// `removed`). 0 found, 1 none, or a negative error.
int Data4::pageFind(const TagData& t, bool before, const IndexEntry& target, IndexEntry& out) const {
    std::string why;
    // (One pointer captured: the call keeps it without an allocation.)
    struct Find { const TagData& t; bool before; const IndexEntry& target; IndexEntry& out; } find{t, before, target, out};
    const int rc = readPagesConsistently(
        [this, f = &find](std::string& w) { return pageFindRaw(f->t, f->before, f->target, f->out, w); }, why, true);
    if (rc == kRebuiltInMemory) return memoryFind(t, before, target, out);
    if (rc < 0) return err(rc, why);
    return rc;
}

int Data4::memoryFind(const TagData& t, bool before, const IndexEntry& target, IndexEntry& out) const {
    auto it = t.entries.lower_bound(target);
    if (!before) {
        if (it == t.entries.end()) return 1;
        out = *it;
        return 0;
    }
    if (it == t.entries.begin()) return 1;
    out = *std::prev(it);
    return 0;
}

int Data4::pageFindRaw(const TagData& t, bool before, const IndexEntry& target, IndexEntry& out, std::string& why) const {
    // The page entry goes straight into `out`; past entries removed since,
    // the search goes on from a copy.
    const IndexEntry* at = &target;
    IndexEntry next;
    int rc = 1;
    for (size_t skipped = 0; skipped <= t.removed.size(); ++skipped) {
        rc = before ? cdxPages_->before(t.headerAt, *at, out, why) : cdxPages_->atOrAfter(t.headerAt, *at, out, why);
        if (rc == e4index) {
            why = "index file is damaged: tag " + t.name + ": " + why;
            return e4index;
        }
        if (rc == 0 && (out.rec < 1 || static_cast<int>(out.key.size()) != t.keyLen)) {
            why = "index file is damaged: tag " + t.name + " holds a bad entry";
            return e4index;
        }
        if (rc != 0 || t.removed.empty() || !t.removed.count(out)) break;
        if (before) next = out;
        else if (out.rec == 0xFFFFFFFFu) { rc = 1; break; }
        else next = {out.key, out.rec + 1};
        at = &next;
        rc = 1;
    }
    // the nearest added entry on the same side
    if (t.added.empty()) return rc == 0 ? 0 : 1;
    const IndexEntry* a = nullptr;
    auto it = t.added.lower_bound(target);
    if (!before && it != t.added.end()) a = &*it;
    if (before && it != t.added.begin()) a = &*std::prev(it);
    if (rc != 0 && !a) return 1;
    if (rc != 0 || (a && (before ? out < *a : *a < out))) out = *a;
    return 0;
}

int Data4::tagWalk(const TagData& t, const IndexEntry& from, const std::function<bool(const IndexEntry&)>& visit) const {
    IndexEntry at = from;
    if (onPages(t)) {
        // Through the pages for a short range; a long one reads the tag whole
        // and goes on from where the pages left it.
        for (long n = 0; n < kPageStepsBeforeRead; ++n) {
            IndexEntry e;
            const int rc = pageFind(t, false, at, e);
            if (rc < 0) return rc;
            if (rc == 1 || !visit(e)) return 0;
            if (e.rec == 0xFFFFFFFFu) return 0;
            at = {e.key, e.rec + 1};
        }
    }
    if (int rc = tagReady(t); rc != 0) return rc;
    for (auto it = t.entries.lower_bound(at); it != t.entries.end(); ++it)
        if (!visit(*it)) break;
    return 0;
}

// Only readers of a shared table without the table lock can meet pages being
// changed: the writer of pages in place holds the table lock.
bool Data4::pagesNeedCheck() const { return !exclusive_ && !tableLocked_ && cdxFd_ >= 0; }

bool Data4::syncPages() const {
    CdxInfo info;
    std::uint64_t end = 0;
    if (!readCdxState(info, end) || (info.pageSeq & 1)) {
        pageCacheStale_ = true;
        return false;
    }
    if (!pageSeqKnown_ || info.pageSeq != pageSeq_ || end != cdxPagesEnd_ || pageCacheStale_) {
        const_cast<Data4*>(this)->cdxPagesEnd_ = end;
        cdxPages_->reset(cdxFd_, end, cdxHead_.get());
    }
    if (pageSeqKnown_ && info.pageSeq != pageSeq_) {
        // Pages changed in place: the writer folded the whole change journal
        // into them, so the journal's changes we keep beside the pages are in
        // them now. (Tags read whole stay as they are until the next refresh
        // reloads the index.)
        for (auto& t : tags_)
            if (!t->loaded) {
                t->added.clear();
                t->removed.clear();
            }
    }
    pageSeq_ = info.pageSeq;
    pageSeqKnown_ = true;
    pageCacheStale_ = false;
    return true;
}

int Data4::readPagesConsistently(const std::function<int(std::string& why)>& read, std::string& why, bool cached) const {
    if (!pagesNeedCheck()) return read(why);
    constexpr int kTries = 8;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (attempt) cdxNoteReadRetry();
        if (!syncPages()) {  // a writer is at work
            std::this_thread::yield();
            continue;
        }
        const std::uint64_t seq = pageSeq_;
        const std::uint64_t fetched = cdxPages_->fetches();
        std::string w;
        const int rc = read(w);
        if (cached && cdxPages_->fetches() == fetched) {
            why = std::move(w);
            return rc;
        }
        CdxInfo info;
        std::uint64_t end = 0;
        if (readCdxState(info, end) && info.pageSeq == seq) {
            why = std::move(w);
            return rc;
        }
        pageCacheStale_ = true;  // what was read (and cached) may be torn
    }
    // The pages keep changing: wait for the writer under the read lock it
    // cannot write pages through, and read then.
    cdxNoteReadWait();
    Data4& self = const_cast<Data4&>(*this);
    if (self.lockByte(kPagesByte, 1, false, true) != 0) {
        why = "cannot wait for the writer of the index file";
        return e4index;
    }
    if (syncPages()) {
        const int rc = read(why);
        self.unlockByte(kPagesByte, 1);
        return rc;
    }
    self.unlockByte(kPagesByte, 1);
    // Still marked as being written with no writer at work: one stopped
    // halfway. Its pages cannot be trusted; the records can. (The next writer
    // repairs the file.)
    std::vector<TagData*> all;
    for (auto& t : tags_) all.push_back(t.get());
    if (int rc = self.buildTags(all); rc != 0) {
        why = "the index was left half written and cannot be rebuilt: " + code_->errorText();
        return rc < 0 ? rc : e4index;
    }
    return kRebuiltInMemory;
}

// One step (n is 1 or -1) from pos_ through the selected tag's pages, with the
// answers of moveInTag.
int Data4::pageStep(long n) {
    const TagData& t = *selected_;
    const bool asc = !t.descending;
    const bool forward = (n > 0) == asc;  // forward in (key, record) order
    currentPosition();
    IndexEntry& after = stepFrom_;
    after.key.assign(pos_.key);
    after.rec = pos_.rec == 0xFFFFFFFFu ? pos_.rec : pos_.rec + 1;
    IndexEntry& e = stepTo_;
    if (forward) {
        int rc = pageFind(t, false, after, e);
        if (rc < 0) return rc;
        if (rc == 0) return positionOnEntry(e);
        if (asc) return eofPosition();
        // Before the first in tag order: stay on the first (the highest entry)
        // when that is where we are.
        rc = pageFind(t, true, after, e);
        if (rc < 0) return rc;
        if (rc == 1 || e.key != pos_.key || e.rec != pos_.rec) return eofPosition();
        positionOnEntry(e);
        return bofPosition();
    }
    int rc = pageFind(t, true, pos_, e);
    if (rc < 0) return rc;
    if (rc == 0) return positionOnEntry(e);
    if (!asc) return eofPosition();
    rc = pageFind(t, false, IndexEntry{std::string(), 0}, e);
    if (rc < 0) return rc;
    if (rc == 1) return eofPosition();
    positionOnEntry(e);
    return bofPosition();
}

}  // namespace xbase

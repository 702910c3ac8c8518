// The production index file: loading its directory and tags, the change
// journal shared writers append to, the refresh that follows other
// processes, and saving (pages in place or the whole file).
#include "platform/xbase/data4.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <cstring>
#include <thread>

#include "platform/xbase/cdx_build.h"
#include "platform/xbase/cdx_file.h"
#include "platform/xbase/data4_internal.h"
#include "platform/xbase/mapped_file.h"
#include "platform/xbase/positioned_io.h"

namespace xbase {

using namespace detail;

int Data4::refreshShared(bool holdingWriters) {
    return refreshSharedState(holdingWriters);
}

bool Data4::readCdxState(CdxInfo& info, std::uint64_t& pagesEnd) const {
    char h[kCdxInfoBytes];
    if (cdxFd_ < 0 || !(cdxHead_->copy(h, 0, sizeof h) || (cdxHead_->cover(cdxFd_, sizeof h) && cdxHead_->copy(h, 0, sizeof h))))
        return cdxReadState(cdxFd_, info, pagesEnd);
    std::atomic_thread_fence(std::memory_order_acquire);  // read before what the caller reads next
    cdxInfoFromBytes(h, info);
    if (!info.ours || !info.journalStart) return cdxReadState(cdxFd_, info, pagesEnd);
    pagesEnd = info.journalStart;
    return true;
}

// Another writer's change to the index always shows in the file our tags come
// from: journal entries and pages in place are written there, and a writer
// that replaces the whole file marks the old one dirty first. So while that
// file is clean and its generation and journal end are what we read last,
// the index has not changed (the path is looked at again now and then all the
// same, for a file replaced from outside the engine).
bool Data4::sharedStateUnchanged() {
    if (!hasIndex_ || indexDirty_) return true;
    CdxInfo info;
    std::uint64_t end = 0;
    if (!readCdxState(info, end) || !info.ours || info.dirty || info.generation != cdxGen_ || info.journalEnd != cdxJournalEnd_)
        return false;
    const std::int64_t ms = coarseMilliseconds();
    if (ms - lastPathCheck_ < 1000) return true;
    lastPathCheck_ = ms;
    return false;
}

void Data4::readSharedHeader() {
    unsigned char h[32];
    if (dbfMap_->copy(h, 0, sizeof h) || io::preadAll(fd_, h, sizeof h, 0)) {
        std::memcpy(headerBytes_, h, 32);
        recCount_ = static_cast<long>(le32(h + 4));
    }
}

int Data4::refreshSharedState(bool holdingWriters) {
    if (exclusive_ || !open_) return 0;
    readSharedHeader();
    if (!holdingWriters && sharedStateUnchanged()) return 0;
    if (hasIndex_ && !indexDirty_) {
        CdxInfo info;
        if (!cdxReadInfo(cdxPath_, info)) return 0;
        if (holdingWriters && info.dirty && !indexDirtyOnDisk_) {
            // We hold the writers' byte and the index is still marked: the
            // writer before us died in the middle. Rebuild it from the records.
            std::vector<TagData*> all;
            for (auto& t : tags_) all.push_back(t.get());
            indexDirtyOnDisk_ = true;
            return writeIndexFromRecords(all);
        }
        if (info.generation != cdxGen_ || info.journalEnd < cdxJournalEnd_) return loadIndex();
        if (info.journalEnd > cdxJournalEnd_) {
            // Another writer's key changes since we looked: apply just those.
            std::string bytes;
            std::vector<CdxChange> changes;
            if (!cdxReadRange(cdxPath_, cdxJournalEnd_, info.journalEnd, bytes) || !cdxJournalDecode(bytes, changes) ||
                applyChanges(changes) != 0)
                return loadIndex();
            cdxJournalEnd_ = info.journalEnd;
        }
    }
    return 0;
}

int Data4::applyChanges(const std::vector<CdxChange>& changes) {
    for (const CdxChange& c : changes) {
        TagData* t = nullptr;
        for (auto& p : tags_)
            if (p->name == c.tag) t = p.get();
        if (!t || static_cast<int>(c.key.size()) != t->keyLen) return err(e4index, "index change journal names an unknown tag");
        t->applyChange(c.insert, {c.key, c.rec});
    }
    return 0;
}

// A shared writer's key changes go to the journal; past a size the whole file
// is rewritten with the journal folded in.
int Data4::appendJournal(const std::vector<CdxChange>& changes) {
    const std::uint64_t journalBytes = cdxJournalEnd_ - cdxJournalStart_;
    if (journalBytes > 262144 + cdxJournalStart_ / 4) return saveIndex(true);
    const std::string bytes = cdxJournalEncode(changes);
    if (cdxJournalAppend(cdxPath_, cdxJournalEnd_, bytes, static_cast<std::uint32_t>(recCount_)) != 0)
        return err(e4write, "cannot write the index file");
    cdxJournalEnd_ += bytes.size();
    indexDirty_ = false;
    indexDirtyOnDisk_ = false;
    return 0;
}

// With a record log the mark need not reach the disk now: a log left behind
// sends the index to the repair path, and a checkpoint syncs the mark.
int Data4::markIndexDirty() {
    if (!hasIndex_ || indexDirtyOnDisk_) return 0;
    const int fd = indexWriteFd();
    if ((fd >= 0 ? cdxSetDirty(fd, true, !logging()) : cdxSetDirty(cdxPath_, true, !logging())) != 0)
        return err(e4write, "cannot write the index file");
    indexDirtyOnDisk_ = true;
    if (logging()) indexUnsynced_ = true;
    return 0;
}

// The tag as described, its expressions not parsed yet.
int Data4::describeTag(const Tag4infoItem& item, std::unique_ptr<TagData>& out) {
    auto t = std::make_unique<TagData>();
    t->name = upperAscii(trimBlanks(item.name));
    if (t->name.empty() || t->name.size() > 10) return err(e4tagName, "bad tag name \"" + item.name + "\"");
    t->exprText = item.expression;
    t->filterText = trimBlanks(item.filter);
    t->unique = item.unique == r4uniqueContinue ? r4uniqueContinue : item.unique ? r4unique : 0;
    t->descending = item.descending != 0;
    t->parsed = false;
    out = std::move(t);
    return 0;
}

int Data4::buildTagInfo(const Tag4infoItem& item, std::unique_ptr<TagData>& out) {
    std::unique_ptr<TagData> t;
    if (int rc = describeTag(item, t); rc != 0) return rc;
    t->keyLen = 0;  // whatever the expression gives
    if (int rc = tagParsed(*t); rc != 0) return rc;
    out = std::move(t);
    return 0;
}

// A tag read from the index file is parsed when first used (its key type
// for a seek, its keys for a write): a table opened for a few reads does not
// pay for the expressions of every tag. The key length the file gives must
// be the expression's.
int Data4::tagParsed(const TagData& tag) const {
    if (tag.parsed) return 0;
    TagData& t = const_cast<TagData&>(tag);
    Data4& self = const_cast<Data4&>(*this);
    // A tag read from the index file (its key length known) that does not fit
    // the table is a damaged index: e4index, as for damaged pages.
    const bool fromFile = t.keyLen != 0;
    auto fail = [&](int rc) {
        if (!fromFile) return rc;
        return err(e4index, "index file is damaged: tag " + t.name + " does not fit the table: " + code_->errorText());
    };
    if (t.expr.parse(self, t.exprText.c_str()) != 0) return fail(code_->errorCode);
    if (!t.filterText.empty()) {
        if (t.filter.parse(self, t.filterText.c_str()) != 0) return fail(code_->errorCode);
        if (t.filter.type() != 'L') return fail(err(e4expr, "tag filter \"" + t.filterText + "\" is not logical"));
    }
    const char type = t.expr.type() == 'D' ? 'D' : t.expr.type();
    const int len = type == 'C' ? t.expr.len() : type == 'L' ? 1 : 8;
    if (len < 1 || len > 240) return fail(err(e4index, "key of tag " + t.name + " is " + std::to_string(len) + " bytes (1 to 240 allowed)"));
    if (fromFile && t.keyLen != len) return fail(err(e4index, "key length of tag " + t.name + " does not match its expression"));
    t.keyType = type;
    t.keyLen = len;
    t.parsed = true;
    return 0;
}

int Data4::allTagsParsed() const {
    for (const auto& t : tags_)
        if (int rc = tagParsed(*t); rc != 0) return rc;
    return 0;
}

// The tag as its header in the index file describes it.
CdxTagDescription Data4::fileDescription(const TagData& t) const {
    CdxTagDescription d;
    d.name = t.name;
    d.expr = t.exprText;
    d.filter = t.filterText;
    d.unique = t.unique;
    d.descending = t.descending;
    d.keyLen = t.keyLen;
    d.binary = binaryKeyType(t.keyType);
    return d;
}

// Reads the index file's directory and tag headers only; each tag's pages are
// read when the tag is first used, so opening costs the same at any size.
int Data4::loadIndex(int openedFd, CdxInfo* infoOut) {
    const int fd = openedFd >= 0 ? openedFd : ::open(cdxPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return err(e4open, "cannot open the index file");
    std::vector<CdxTagImage> images;
    CdxInfo info;
    std::string why, journal;
    std::uint64_t pagesEnd = 0, journalStart = 0, journalEnd = 0;
    // The directory, the tag headers and the journal, read while no writer
    // changes pages in place (the page-write sequence even and unchanged).
    auto readAll = [&]() {
        why.clear();
        journal.clear();
        if (cdxReadDirectory(fd, images, info, pagesEnd, why) != 0) return e4index;
        journalStart = info.journalStart ? info.journalStart : pagesEnd;
        journalEnd = info.journalStart ? info.journalEnd : pagesEnd;
        if (journalEnd > journalStart) {
            journal.resize(static_cast<size_t>(journalEnd - journalStart));
            if (!io::preadAll(fd, journal.data(), journal.size(), static_cast<off_t>(journalStart))) {
                why = "index change journal is damaged";
                return e4index;
            }
        }
        return 0;
    };
    int read = 1;
    bool seqKnown = false;
    std::uint64_t seq = 0;
    for (int attempt = 0; attempt < 8 && read == 1; ++attempt) {
        // The sequence before is the one the directory read starts with (the
        // header is read before anything after it).
        const int rc = readAll();
        const std::uint64_t before = info.pageSeq;
        CdxInfo after;
        std::uint64_t end = 0;
        if (!(before & 1) && cdxReadState(fd, after, end) && after.pageSeq == before) {
            read = rc;
            seqKnown = true;
            seq = before;
        } else {
            cdxNoteReadRetry();
            std::this_thread::yield();
        }
    }
    if (read == 1) {
        // Wait for the writer of pages; a sequence still odd after that is a
        // writer that stopped halfway (the directory itself is never changed
        // in place, and the pages are checked again when read).
        cdxNoteReadWait();
        const bool locked = fd_ >= 0 && lockByte(kPagesByte, 1, false, true) == 0;
        read = readAll();
        CdxInfo now;
        std::uint64_t end = 0;
        if (cdxReadState(fd, now, end) && !(now.pageSeq & 1)) {
            seqKnown = true;
            seq = now.pageSeq;
        }
        if (locked) unlockByte(kPagesByte, 1);
    }
    if (read != 0) {
        ::close(fd);
        return err(e4index, "index file is damaged: " + why);
    }
    std::vector<std::unique_ptr<TagData>> tags;
    for (CdxTagImage& im : images) {
        std::unique_ptr<TagData> t;
        Tag4infoItem item{im.name, im.expr, im.filter, im.unique, im.descending ? 1 : 0};
        if (int rc = describeTag(item, t); rc != 0) { ::close(fd); return rc; }
        t->keyLen = im.keyLen;
        t->loaded = false;
        t->headerAt = im.headerAt;
        tags.push_back(std::move(t));
    }
    if (!journal.empty()) {
        std::vector<CdxChange> changes;
        if (!cdxJournalDecode(journal, changes)) {
            ::close(fd);
            return err(e4index, "index change journal is damaged");
        }
        for (const CdxChange& c : changes) {
            TagData* known = nullptr;
            for (auto& t : tags)
                if (t->name == c.tag && static_cast<int>(c.key.size()) == t->keyLen) known = t.get();
            if (!known) { ::close(fd); return err(e4index, "index change journal names an unknown tag"); }
            known->applyChange(c.insert, {c.key, c.rec});
        }
    }
    // A tag that is still the same keeps its object, so that what callers
    // hold of it (a Tag4, a relation, the selection) stays good across reloads.
    for (auto& t : tags) {
        for (auto& old : tags_) {
            if (old && old->name == t->name && old->exprText == t->exprText && old->filterText == t->filterText &&
                old->unique == t->unique && old->descending == t->descending && old->keyLen == t->keyLen) {
                *old = std::move(*t);
                t = std::move(old);
                break;
            }
        }
    }
    std::string sel = selected_ ? selected_->name : std::string();
    closeIndexFile();
    cdxFd_ = fd;
    cdxPagesEnd_ = pagesEnd;
    openPages();
    pageSeq_ = seq;
    pageSeqKnown_ = seqKnown;
    tags_ = std::move(tags);
    cdxJournalStart_ = journalStart;
    cdxJournalEnd_ = journalEnd;
    selected_ = nullptr;
    for (auto& t : tags_)
        if (t->name == sel) selected_ = t.get();
    hasIndex_ = true;
    indexDirty_ = false;
    // Another writer's mark (a shared table) is not ours: a writer that finds
    // it while holding the writers' byte repairs the file.
    indexDirtyOnDisk_ = exclusive_ && info.dirty;
    unsavedComplete_ = !info.dirty && journalStart == pagesEnd;
    unsavedCount_ = 0;
    cdxGen_ = info.generation;
    if (infoOut) *infoOut = info;
    return 0;
}

void Data4::closeIndexFile() {
    if (cdxWriteFd_ >= 0) ::close(cdxWriteFd_);
    cdxWriteFd_ = -1;
    if (cdxWriteCache_) cdxWriteCache_->clear();
    pageSeqKnown_ = false;
    cdxHead_->unmap();
    if (cdxPages_) cdxPages_->reset(-1, 0);
    if (cdxFd_ >= 0) ::close(cdxFd_);
    cdxFd_ = -1;
}

// Only a table open exclusively keeps it: no other process then writes the
// index file, and what replaces it here closes it (closeIndexFile).
int Data4::indexWriteFd() {
    if (!exclusive_ || readOnly_ || !hasIndex_) return -1;
    if (cdxWriteFd_ < 0) {
        cdxWriteFd_ = ::open(cdxPath_.c_str(), O_RDWR | O_CLOEXEC);
        if (!cdxWriteCache_) cdxWriteCache_ = std::make_unique<CdxPageCache>();
        cdxWriteCache_->clear();
    }
    return cdxWriteFd_;
}

void Data4::openPages() {
    pageSeqKnown_ = false;
    pageCacheStale_ = false;
    if (!cdxPages_) cdxPages_ = std::make_unique<CdxPages>();
    cdxPages_->reset(cdxFd_, cdxPagesEnd_, cdxHead_.get());
}

// The pages come from the file the directory was read from (held open: a
// rewrite by another process replaces the file, never changes it), then the
// changes other writers made since.
int Data4::loadTag(TagData& t) {
    if (t.loaded) return 0;
    if (cdxFd_ < 0) return err(e4index, "the index file is not open");
    std::vector<IndexEntry> v;
    std::string why;
    const int read = readPagesConsistently([&](std::string& w) { return cdxReadTag(cdxFd_, cdxPagesEnd_, t.headerAt, v, w); }, why);
    if (read == kRebuiltInMemory) return 0;  // every tag is now read
    if (read != 0) return err(e4index, "index file is damaged: tag " + t.name + ": " + why);
    for (const IndexEntry& e : v) {
        if (e.rec < 1 || static_cast<long>(e.rec) > recCount_ + 1000000L)
            return err(e4index, "tag " + t.name + " points outside the table");
        if (static_cast<int>(e.key.size()) != t.keyLen) return err(e4index, "tag " + t.name + " has a key of the wrong length");
    }
    t.cursorSet = false;
    t.entries.clear();
    for (IndexEntry& e : v) t.entries.insert(t.entries.end(), std::move(e));
    for (const IndexEntry& e : t.removed) t.entries.erase(e);
    for (const IndexEntry& e : t.added) t.entries.insert(e);
    t.added.clear();
    t.removed.clear();
    t.loaded = true;
    return 0;
}

int Data4::loadAllTags() {
    for (auto& t : tags_)
        if (int rc = loadTag(*t); rc != 0) return rc;
    return 0;
}

int Data4::tagReady(const TagData& t) const {
    return t.loaded ? 0 : const_cast<Data4*>(this)->loadTag(const_cast<TagData&>(t));
}

int Data4::saveIndex(bool force) {
    if (!hasIndex_ || (!indexDirty_ && !indexDirtyOnDisk_ && !force)) return 0;
    if (readOnly_) return 0;
    if (!force && savePages() == 0) return 0;
    if (int rc = loadAllTags(); rc != 0) return rc;
    if (int rc = allTagsParsed(); rc != 0) return rc;
    std::vector<CdxTagImage> images(tags_.size());
    std::vector<const CdxTagImage*> ptrs;
    std::vector<bool> binary;
    for (size_t i = 0; i < tags_.size(); ++i) {
        const TagData& t = *tags_[i];
        CdxTagImage& im = images[i];
        static_cast<CdxTagDescription&>(im) = fileDescription(t);
        im.entries.assign(t.entries.begin(), t.entries.end());
        ptrs.push_back(&im);
        binary.push_back(im.binary);
    }
    CdxInfo onDisk;
    const std::uint64_t gen = std::max(cdxGen_, cdxReadInfo(cdxPath_, onDisk) ? onDisk.generation : 0) + 1;
    const std::string image = cdxBuild(ptrs, binary, static_cast<std::uint32_t>(recCount_), gen);
    // Readers in other processes hold the file being replaced: its dirty mark
    // is how they learn to look at the path again (for them, not for a crash,
    // so it need not reach the disk).
    if (!indexDirtyOnDisk_ && fileExists(cdxPath_)) cdxSetDirty(cdxPath_, true, false);
    if (int rc = syncData(); rc != 0) return rc;  // before an index that claims to match them
    if (replaceFileAtomically(cdxPath_, image) != 0) return err(e4write, "cannot write the index file");
    cdxGen_ = gen;
    cdxJournalStart_ = cdxJournalEnd_ = image.size();
    closeIndexFile();
    cdxFd_ = ::open(cdxPath_.c_str(), O_RDONLY | O_CLOEXEC);
    cdxPagesEnd_ = image.size();
    openPages();
    indexDirty_ = false;
    indexDirtyOnDisk_ = false;
    for (auto& t : tags_) t->unsaved.clear();
    unsavedCount_ = 0;
    // Where each tag's header now lies, for later changes in place.
    unsavedComplete_ = false;
    if (cdxFd_ >= 0) {
        std::vector<CdxTagImage> placed;
        CdxInfo info;
        std::string why;
        std::uint64_t pagesEnd = 0;
        if (cdxReadDirectory(cdxFd_, placed, info, pagesEnd, why) == 0 && placed.size() == tags_.size()) {
            size_t found = 0;
            for (auto& t : tags_)
                for (const CdxTagImage& im : placed)
                    if (im.name == t->name && im.keyLen == t->keyLen) { t->headerAt = im.headerAt; ++found; }
            unsavedComplete_ = found == tags_.size() && pagesEnd == cdxPagesEnd_;
        }
    }
    if (!(headerBytes_[28] & 0x01)) {
        headerBytes_[28] |= 0x01;
        writeData(headerBytes_ + 28, 1, 28);
    }
    return 0;
}

// About one change per two pages: a few percent of the keys.
size_t Data4::unsavedLimit() const { return std::max<size_t>(64, static_cast<size_t>(cdxPagesEnd_ / 512) / 2); }

// A few key changes are written into the pages they touch; many (a bulk
// load, more than a few percent of the keys) rewrite the whole file, which
// is then faster and leaves it compact. With the table open exclusively or
// locked whole (readers in other processes then check the page-write
// sequence around what they read, see readPagesConsistently).
int Data4::savePages() {
    if ((!exclusive_ && !tableLocked_) || !unsavedComplete_ || cdxJournalStart_ != cdxPagesEnd_) return 1;
    size_t changes = 0;
    for (auto& t : tags_) changes += t->unsaved.size();
    if (changes > unsavedLimit()) return 1;
    // Opened exclusively, the file is checked as it is changed; shared, it may
    // have been replaced: checked by its path before its journal is read.
    const int fd = indexWriteFd();
    CdxInfo onDisk;
    if (fd < 0 && (!cdxReadInfo(cdxPath_, onDisk) || onDisk.generation != cdxGen_ || onDisk.journalEnd != cdxJournalEnd_))
        return 1;
    // Key changes other writers left in the change journal go into the pages
    // first, in their order, then ours.
    std::vector<CdxTagEdit> edits;
    for (auto& t : tags_) edits.push_back({t->headerAt, {}});
    if (cdxJournalEnd_ > cdxJournalStart_) {
        std::string bytes;
        std::vector<CdxChange> journal;
        if (!cdxReadRange(cdxPath_, cdxJournalStart_, cdxJournalEnd_, bytes) || !cdxJournalDecode(bytes, journal)) return 1;
        if (journal.size() + changes > unsavedLimit()) return 1;
        for (const CdxChange& c : journal) {
            size_t i = 0;
            while (i < tags_.size() && tags_[i]->name != c.tag) ++i;
            if (i == tags_.size() || static_cast<int>(c.key.size()) != tags_[i]->keyLen) return 1;
            edits[i].changes.push_back({c.insert, {c.key, c.rec}});
        }
    }
    for (size_t i = 0; i < tags_.size(); ++i)
        edits[i].changes.insert(edits[i].changes.end(), tags_[i]->unsaved.begin(), tags_[i]->unsaved.end());
    if (int rc = markIndexDirty(); rc != 0) return rc;
    const std::uint64_t gen = cdxGen_ + 1;
    std::uint64_t end = 0;
    std::string why;
    // Readers in other processes take pages without a lock; the one they fall
    // back on keeps this write from starting while they hold it.
    if (!exclusive_ && lockByte(kPagesByte, 1, true, true) != 0) return 1;
    // Logged records are on the disk in the log; others are synced before the
    // index is marked clean. With the log, the pages are synced at its checkpoint.
    const bool logged = logging();
    CdxPageUpdate how;
    how.recCount = static_cast<std::uint32_t>(recCount_);
    how.generation = gen;
    how.beforeClean = [this, logged] { return logged || syncData() == 0; };
    how.sync = !logged;
    how.fd = fd;
    how.cache = fd >= 0 ? cdxWriteCache_.get() : nullptr;
    how.expect = true;
    how.expectGeneration = cdxGen_;
    how.expectEnd = cdxJournalEnd_;
    const int updated = cdxUpdatePages(cdxPath_, edits, how, end, why);
    if (logged) indexUnsynced_ = true;
    if (!exclusive_) unlockByte(kPagesByte, 1);
    pageSeqKnown_ = false;
    if (updated != 0) {
        unsavedComplete_ = false;  // the pages may be half changed: only a rewrite now
        return 1;
    }
    cdxGen_ = gen;
    cdxJournalStart_ = cdxJournalEnd_ = cdxPagesEnd_ = end;
    openPages();  // the cached pages are stale
    unsavedCount_ = 0;
    for (auto& t : tags_) {
        t->unsaved.clear();
        if (!t->loaded) {
            t->added.clear();
            t->removed.clear();
        }
    }
    indexDirty_ = false;
    indexDirtyOnDisk_ = false;
    if (!(headerBytes_[28] & 0x01)) {
        headerBytes_[28] |= 0x01;
        writeData(headerBytes_ + 28, 1, 28);
    }
    return 0;
}

// Builds the tags from the records in one pass over the file, then a sort per tag.
int Data4::buildTags(const std::vector<TagData*>& tags) {
    for (TagData* t : tags)
        if (int rc = tagParsed(*t); rc != 0) return rc;
    if (int rc = settleRecords(); rc != 0) return rc;  // the records are read from the table file
    unsavedComplete_ = false;  // the pages no longer match: the next save rewrites the file
    std::vector<std::vector<IndexEntry>> all(tags.size());
    for (auto& a : all) a.reserve(static_cast<size_t>(recCount_));
    const std::string saved = rec_;
    std::string buf(static_cast<size_t>(recordLen_) * 256, '\0');
    for (long r = 1; r <= recCount_; r += 256) {
        const long n = std::min<long>(256, recCount_ - r + 1);
        if (!io::preadAll(fd_, buf.data(), static_cast<size_t>(n * recordLen_), headerLen_ + static_cast<off_t>(r - 1) * recordLen_)) {
            rec_ = saved;
            return err(e4read, "cannot read the records");
        }
        for (long k = 0; k < n; ++k) {
            rec_.assign(buf, static_cast<size_t>(k * recordLen_), static_cast<size_t>(recordLen_));
            for (size_t t = 0; t < tags.size(); ++t) {
                std::string key;
                if (keysFor(*tags[t], key)) all[t].push_back({std::move(key), static_cast<std::uint32_t>(r + k)});
            }
        }
    }
    rec_ = saved;
    for (size_t t = 0; t < tags.size(); ++t) {
        std::vector<IndexEntry>& v = all[t];
        std::sort(v.begin(), v.end());
        if (tags[t]->unique) {
            for (size_t i = 1; i < v.size(); ++i)
                if (v[i].key == v[i - 1].key && tags[t]->unique == r4unique) {
                    code_->error(e4unique, "tag " + tags[t]->name + ": two records share a unique key (" + dbfPath_ + ")");
                    return r4unique;
                }
            v.erase(std::unique(v.begin(), v.end(), [](const IndexEntry& a, const IndexEntry& b) { return a.key == b.key; }), v.end());
        }
        tags[t]->cursorSet = false;
        tags[t]->entries.clear();
        tags[t]->unsaved.clear();
        unsavedCount_ = 0;
        tags[t]->added.clear();
        tags[t]->removed.clear();
        tags[t]->loaded = true;
        for (IndexEntry& e : v) tags[t]->entries.insert(tags[t]->entries.end(), std::move(e));
        std::vector<IndexEntry>().swap(v);
    }
    return 0;
}

int Data4::indexCreate(const Tag4info& info) {
    if (!open_) return err(e4struct, "the table is not open");
    if (int rc = flushRecord(); rc != 0) return rc;
    std::vector<std::unique_ptr<TagData>> tags;
    for (const Tag4infoItem& item : info.items) {
        std::unique_ptr<TagData> t;
        if (int rc = buildTagInfo(item, t); rc != 0) return rc;
        for (auto& o : tags)
            if (o->name == t->name) return err(e4tagName, "tag name " + t->name + " used twice");
        tags.push_back(std::move(t));
    }
    std::vector<TagData*> build;
    for (auto& t : tags) build.push_back(t.get());
    if (int rc = writeIndexFromRecords(build); rc != 0) return rc;
    selected_ = nullptr;
    return 0;
}

int Data4::reindex() {
    if (!open_) return err(e4struct, "the table is not open");
    if (int rc = flushRecord(); rc != 0) return rc;
    if (!hasIndex_) return 0;
    recCount();
    if (int rc = markIndexDirty(); rc != 0) return rc;
    std::vector<TagData*> build;
    for (auto& t : tags_) build.push_back(t.get());
    return writeIndexFromRecords(build);
}

}  // namespace xbase

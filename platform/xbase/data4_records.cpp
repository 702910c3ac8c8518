// Records: reading, blanking, appending and writing them with their memos
// and key changes.
#include "platform/xbase/data4.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/xbase/cdx_file.h"
#include "platform/xbase/data4_internal.h"
#include "platform/xbase/datetime4.h"
#include "platform/xbase/mapped_file.h"
#include "platform/xbase/memo_file.h"
#include "platform/xbase/positioned_io.h"

namespace xbase {

using namespace detail;

int Data4::readRecord(long rec) {
    // An index entry read after the count may name a record another process
    // appended since: it wrote the record and the count before the entry.
    if (rec > recCount_ && !exclusive_ && !tableLocked_) readSharedHeader();
    if (rec < 1 || rec > recCount_) return eofPosition();
    if (!pending_.empty()) {
        // Written to the record log and not yet to the table file.
        if (auto it = pending_.find(rec); it != pending_.end()) {
            rec_ = it->second;
            return recordRead(rec);
        }
    }
    const off_t off = headerLen_ + static_cast<off_t>(rec - 1) * recordLen_;
    // Through the mapping (no system call; writes by anyone go through the
    // same page cache, so it shows them at once), else with pread.
    const std::uint64_t need = static_cast<std::uint64_t>(off) + static_cast<std::uint64_t>(recordLen_);
    // (The first read of each stretch of the file goes without: a table
    // opened and left alone is not worth a mapping, nor a record read once.)
    bool mapped = dbfMap_->readBefore(static_cast<std::uint64_t>(off)) &&
                  (dbfMap_->copy(rec_.data(), static_cast<std::uint64_t>(off), rec_.size()) ||
                   (dbfMap_->cover(fd_, need) && dbfMap_->copy(rec_.data(), static_cast<std::uint64_t>(off), rec_.size())));
    // Past the end of a file shortened under us the mapping shows zeros up to
    // the end of its last page: a record always starts with its deleted mark,
    // so anything else is read again with pread, which knows where the file ends.
    if (mapped && rec_[0] != ' ' && rec_[0] != '*') mapped = false;
    // A shared reader may find the count ahead of the data (a pack elsewhere
    // shortens the file before it writes the new count): that shows as the end.
    if (!mapped && !io::preadAll(fd_, rec_.data(), rec_.size(), off)) return eofPosition();
    return recordRead(rec);
}

// The buffer holds record rec as it is in the table: it becomes current.
int Data4::recordRead(long rec) {
    recordCurrent(rec);
    resetMemoSlots();
    return 0;
}

void Data4::recordCurrent(long rec) {
    diskRec_ = rec_;
    recNo_ = rec;
    eof_ = bof_ = false;
    changed_ = false;
    appending_ = false;
    lockRefused_ = false;
    writeRefused_ = false;
}

void Data4::unmapFile() { dbfMap_->unmap(); }

// The record (the current buffer) straight into the table file; past the
// end it is an append and the header gets the new count.
int Data4::writeRecordDirect(long rec, const std::vector<std::pair<int, std::uint32_t>>& autoNext) {
    // The next auto-increment value goes out before the record: a crash in
    // between leaves a gap in the ids, never an id given twice.
    for (auto& [i, next] : autoNext) {
        fields_[static_cast<size_t>(i)].autoNext = next;
        unsigned char b[4];
        putLe32(b, next);
        if (!writeData(b, 4, static_cast<off_t>(32 + 32 * i + 19))) return err(e4write, "cannot write the field descriptions");
    }
    const off_t off = headerLen_ + static_cast<off_t>(rec - 1) * recordLen_;
    if (!writeData(rec_.data(), rec_.size(), off)) return err(e4write, "cannot write the record");
    if (rec > fileRecCount_) {
        const char eofMark = 0x1A;
        writeData(&eofMark, 1, off + recordLen_);
        recCount_ = std::max(recCount_, rec);
        if (int rc = writeHeader(); rc != 0) return rc;
    }
    return 0;
}

bool Data4::writeData(const void* bytes, std::size_t n, off_t at) {
    dataUnsynced_ = true;
    return io::pwriteAll(fd_, bytes, n, at);
}

int Data4::truncateData(off_t length) {
    dataUnsynced_ = true;
    return ::ftruncate(fd_, length);
}

void Data4::resetMemoSlots() {
    for (size_t i : memoFields_) {  // only memo fields ever use their slot
        MemoSlot& s = memoSlots_[i];
        s.loaded = false;
        s.changed = false;
        s.bytes.clear();
    }
}

int Data4::eofPosition() {
    recNo_ = recCount_ + 1;
    eof_ = true;
    bof_ = false;
    changed_ = false;
    appending_ = false;
    lockRefused_ = false;
    writeRefused_ = false;
    rec_.assign(static_cast<size_t>(recordLen_), ' ');
    for (const FieldDesc& f : fields_)
        if (std::strchr("BIT7MXY", f.type)) std::memset(rec_.data() + f.offset, 0, static_cast<size_t>(f.len));
    diskRec_ = rec_;
    resetMemoSlots();
    return r4eof;
}

int Data4::bofPosition() {
    if (recCount_ == 0) { eofPosition(); bof_ = true; return r4bof; }
    bof_ = true;
    return r4bof;
}

long Data4::recCount() {
    if (!open_) return -1;
    if (!exclusive_ && !tableLocked_) {
        unsigned char h[8];
        if (io::preadAll(fd_, h, 8, 0)) {
            const long n = static_cast<long>(le32(h + 4));
            struct stat st;
            if (::fstat(fd_, &st) == 0 && headerLen_ + static_cast<long long>(recordLen_) * n <= st.st_size) recCount_ = n;
        }
    }
    return recCount_;
}

int Data4::deleted() const { return open_ && !rec_.empty() && rec_[0] == '*' ? 1 : 0; }

int Data4::deleteRec() {
    if (!open_ || (eof_ && !appending_) || rec_[0] == '*') return 0;
    if (int rc = fieldCheckWrite(); rc != 0) return rc;
    rec_[0] = '*';
    changed_ = true;
    return 0;
}

int Data4::recall() {
    if (!open_ || (eof_ && !appending_) || rec_[0] != '*') return 0;
    if (int rc = fieldCheckWrite(); rc != 0) return rc;
    rec_[0] = ' ';
    changed_ = true;
    return 0;
}

int Data4::fieldCheckWrite() {
    if (readOnly_) return err(e4write, "the table is open read-only");
    if (code_->lockEnforce && !exclusive_ && !tableLocked_ && !appending_ && !lockedRecs_.count(recNo_)) {
        lockRefused_ = true;
        return err(e4lock, "the record must be locked before it is changed");
    }
    return 0;
}

int Data4::blank() {
    if (!open_) return e4struct;
    const char del = rec_.empty() ? ' ' : rec_[0];
    for (size_t i = 0; i < fields_.size(); ++i) {
        const FieldDesc& f = fields_[i];
        char* p = rec_.data() + f.offset;
        if (f.type == 'W') {
            for (int k = 0; k + 1 < f.len; k += 2) { p[k] = ' '; p[k + 1] = 0; }
        } else if (std::strchr("BIT7Y", f.type)) {
            std::memset(p, 0, static_cast<size_t>(f.len));
        } else if (f.isMemo()) {
            memoSlots_[i].loaded = true;
            memoSlots_[i].changed = true;
            memoSlots_[i].bytes.clear();
        } else {
            std::memset(p, ' ', static_cast<size_t>(f.len));
        }
    }
    rec_[0] = del;
    changed_ = true;
    return 0;
}

int Data4::appendStart(int useMemoEntries) {
    if (!open_) return err(e4struct, "the table is not open");
    if (readOnly_) return err(e4write, "the table is open read-only");
    if (int rc = flushRecord(); rc != 0) return rc;
    if (eof_) eofPosition();
    // The buffer keeps the current record's values (blank() clears them).
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (!fields_[i].isMemo()) continue;
        if (useMemoEntries) {
            memoValue(static_cast<int>(i));
            memoSlots_[i].changed = true;
        } else {
            memoSlots_[i].loaded = true;
            memoSlots_[i].changed = true;
            memoSlots_[i].bytes.clear();
        }
    }
    rec_[0] = ' ';
    appending_ = true;
    changed_ = true;
    return 0;
}

int Data4::append() {
    if (!open_) return err(e4struct, "the table is not open");
    if (!appending_) {
        if (int rc = appendStart(1); rc != 0) return rc;
    }
    return writeRecordNow(true);
}

int Data4::appendBlank() {
    if (int rc = appendStart(0); rc != 0) return rc;
    blank();
    return append();
}

int Data4::write(long rec) {
    if (!open_) return err(e4struct, "the table is not open");
    if (rec > 0 && rec != recNo_) return err(e4parm, "only the current record can be written");
    if (appending_) return writeRecordNow(true);
    if (lockRefused_ && !eof_) return err(e4lock, "a change of record " + std::to_string(recNo_) + " was refused: it was not locked");
    if (!changed_ || eof_) return 0;
    return writeRecordNow(false);
}

// A change whose write was refused stays in the buffer for the caller to try
// again with write(); a move, an unlock or a close drops it instead of
// writing it behind the back of a caller that was told it was refused.
int Data4::flushRecord() {
    if (!open_ || !changed_) return 0;
    if (appending_) return 0;  // an append is finished only by append()
    if (eof_) { changed_ = false; return 0; }
    if (writeRefused_) {
        dropChange();
        return 0;
    }
    return writeRecordNow(false);
}

void Data4::dropChange() {
    rec_ = diskRec_;
    changed_ = false;
    writeRefused_ = false;
    resetMemoSlots();
}

const std::string& Data4::memoValue(int field) const {
    MemoSlot& s = memoSlots_[static_cast<size_t>(field)];
    if (!s.loaded) {
        s.loaded = true;
        s.bytes.clear();
        const FieldDesc& f = fields_[static_cast<size_t>(field)];
        std::uint32_t block = 0;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(rec_.data() + f.offset);
        if (f.len == 4) block = le32(p);
        else block = static_cast<std::uint32_t>(std::strtoul(std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(f.len)).c_str(), nullptr, 10));
        if (memo_ && block != 0 && memo_->read(block, s.bytes) != 0) {
            s.bytes.clear();
            if (code_) code_->error(e4memo, "memo block " + std::to_string(block) + " is damaged (" + fptPath_ + ")");
        }
    }
    return s.bytes;
}

int Data4::memoSet(int field, std::string bytes) {
    if (int rc = fieldCheckWrite(); rc != 0) return rc;
    MemoSlot& s = memoSlots_[static_cast<size_t>(field)];
    s.loaded = true;
    s.changed = true;
    s.bytes = std::move(bytes);
    changed_ = true;
    return 0;
}

// The key is always computed (a record outside a filter still has a place
// in the tag's order to move from); the answer says whether the tag holds it.
bool Data4::keysFor(TagData& t, std::string& key) {
    if (tagParsed(t) != 0) {  // a damaged tag holds nothing; writes check first
        key.assign(static_cast<size_t>(t.keyLen), ' ');
        return false;
    }
    key = t.expr.key();
    return !t.filter.isValid() || t.filter.isTrue();
}

int Data4::writeRecordNow(bool appending) {
    if (readOnly_) return err(e4write, "the table is open read-only");
    const bool shared = !exclusive_ && !tableLocked_;
    // Refused before anything was written: the change is kept for write() to
    // try again, never written by a later move or unlock (see flushRecord).
    auto refused = [&](int rc) {
        if (!appending) writeRefused_ = true;
        return rc;
    };
    long tempLock = 0;
    if (shared && !appending && !lockedRecs_.count(recNo_)) {
        if (code_->lockEnforce) return refused(err(e4lock, "the record must be locked before it is written"));
        if (lockRange(kRecBase + static_cast<std::uint64_t>(recNo_), 1, true) != 0) return refused(r4locked);
        tempLock = recNo_;
    }
    auto releaseTemp = [&]() {
        if (tempLock) unlockByte(kRecBase + static_cast<std::uint64_t>(tempLock), 1);
    };
    if (shared) {
        if (lockIndexForWrite() != 0) { releaseTemp(); return refused(r4locked); }
        if (int rc = refreshShared(true); rc != 0) { unlockByte(kIndexByte, 1); releaseTemp(); return refused(rc); }
    }
    writeRefused_ = false;
    auto done = [&](int rc) {
        if (shared) unlockByte(kIndexByte, 1);
        releaseTemp();
        return rc;
    };
    const long rec = appending ? recCount_ + 1 : recNo_;
    // Values the engine keeps: auto-increment on append, time stamp on every write.
    std::vector<std::pair<int, std::uint32_t>> autoUpdates;
    if (appending && !autoIncDisabled_) {
        for (size_t i = 0; i < fields_.size(); ++i) {
            FieldDesc& f = fields_[i];
            if (f.attribute != r4autoIncrement) continue;
            if (shared) {
                unsigned char d[5];
                if (io::preadAll(fd_, d, 5, static_cast<off_t>(32 + 32 * i + 19))) { f.autoNext = le32(d); f.autoStep = d[4]; }
            }
            const double v = f.autoNext;
            char* p = rec_.data() + f.offset;
            if (f.type == 'B') std::memcpy(p, &v, 8);
            else if (f.type == 'I') { const std::int32_t iv = static_cast<std::int32_t>(f.autoNext); std::memcpy(p, &iv, 4); }
            else { char b[32]; std::snprintf(b, sizeof b, "%*u", f.len, f.autoNext); std::memcpy(p, b, static_cast<size_t>(f.len)); }
            autoUpdates.push_back({static_cast<int>(i), f.autoNext + std::max<std::uint32_t>(1, f.autoStep)});
        }
    }
    if (!autoStampDisabled_) {
        for (const FieldDesc& f : fields_) {
            if (f.attribute != r4autoTimestamp) continue;
            std::int32_t jd, ms;
            nowJulian(jd, ms);
            std::int32_t ojd, oms;
            std::memcpy(&ojd, diskRec_.data() + f.offset, 4);
            std::memcpy(&oms, diskRec_.data() + f.offset + 4, 4);
            // Must change on every write, even twice within one millisecond.
            if (!appending && (static_cast<long long>(jd) * 86400000LL + ms) <= (static_cast<long long>(ojd) * 86400000LL + oms)) {
                long long t = static_cast<long long>(ojd) * 86400000LL + oms + 1;
                jd = static_cast<std::int32_t>(t / 86400000LL);
                ms = static_cast<std::int32_t>(t % 86400000LL);
            }
            std::memcpy(rec_.data() + f.offset, &jd, 4);
            std::memcpy(rec_.data() + f.offset + 4, &ms, 4);
        }
    }
    if (int rc = allTagsParsed(); rc != 0) {
        // Nothing is written; the index goes to the repair path at the next open.
        markIndexDirty();
        return done(rc);
    }
    // New and old keys; a unique tag refuses before anything is written.
    struct KeyChange { bool had = false, has = false, skip = false; std::string oldKey, newKey; };
    std::vector<KeyChange> changes(tags_.size());
    for (size_t t = 0; t < tags_.size(); ++t) changes[t].has = keysFor(*tags_[t], changes[t].newKey);
    if (!appending) {
        rec_.swap(diskRec_);
        for (size_t t = 0; t < tags_.size(); ++t) changes[t].had = keysFor(*tags_[t], changes[t].oldKey);
        rec_.swap(diskRec_);
    }
    for (size_t t = 0; t < tags_.size(); ++t) {
        TagData& tg = *tags_[t];
        KeyChange& c = changes[t];
        if (!tg.unique || !c.has || (c.had && c.oldKey == c.newKey)) continue;
        IndexEntry first;
        int found = 1;
        if (onPages(tg)) {
            found = pageFind(tg, false, {c.newKey, 0}, first);
            if (found < 0) return done(found);
        } else {
            if (int rc = tagReady(tg); rc != 0) return done(rc);
            auto it = tg.entries.lower_bound({c.newKey, 0});
            if (it != tg.entries.end()) { first = *it; found = 0; }
        }
        const bool dup = found == 0 && first.key == c.newKey && !(first.rec == static_cast<std::uint32_t>(rec) && !appending);
        if (!dup) continue;
        if (tg.unique == r4uniqueContinue) { c.skip = true; continue; }
        // Refused: nothing is written; the buffer goes back to what is on disk.
        if (appending) {
            appending_ = false;
            changed_ = false;
            if (recNo_ >= 1 && recNo_ <= recCount_) readRecord(recNo_); else eofPosition();
        } else {
            rec_ = diskRec_;
            changed_ = false;
            resetMemoSlots();
        }
        return done(r4unique);
    }
    if (hasIndex_) {
        if (int rc = markIndexDirty(); rc != 0) return done(rc);
    }
    // 1. memos, 2. record, 3. header, 4. indexes.
    for (size_t i = 0; i < fields_.size(); ++i) {
        MemoSlot& s = memoSlots_[i];
        if (!s.changed) continue;
        const FieldDesc& f = fields_[i];
        std::uint32_t block = 0;
        if (!s.bytes.empty()) {
            if (!memo_) return done(err(e4memo, "the table has no memo file"));
            if (int rc = memo_->write(s.bytes, f.type == 'X' ? 0u : 1u, block); rc != 0)
                return done(err(rc, "cannot write the memo file"));
        }
        unsigned char* p = reinterpret_cast<unsigned char*>(rec_.data() + f.offset);
        if (f.len == 4) putLe32(p, block);
        else {
            char b[32];
            if (block) std::snprintf(b, sizeof b, "%*u", f.len, block); else std::memset(b, ' ', sizeof b);
            std::memcpy(p, b, static_cast<size_t>(f.len));
        }
    }
    if (logging()) {
        // The record, its count and the next auto-increment values go to the
        // record log as one entry; the table file gets them once it is synced.
        for (auto& [i, next] : autoUpdates) fields_[static_cast<size_t>(i)].autoNext = next;
        const long before = recCount_;
        if (appending) recCount_ = rec;
        if (int rc = logRecord(rec, autoUpdates); rc != 0) {
            recCount_ = before;
            return done(rc);
        }
    } else if (int rc = writeRecordDirect(rec, autoUpdates); rc != 0) {
        return done(rc);
    }
    std::vector<CdxChange> journal;
    for (size_t t = 0; t < tags_.size(); ++t) {
        TagData& tg = *tags_[t];
        KeyChange& c = changes[t];
        const std::uint32_t r32 = static_cast<std::uint32_t>(rec);
        // A tag not read yet keeps the change beside its pages.
        if (c.had && (!c.has || c.oldKey != c.newKey) && tg.applyChange(false, {c.oldKey, r32})) {
            journal.push_back({false, tg.name, c.oldKey, r32});
            if (!shared && unsavedComplete_) {
                tg.unsaved.push_back({false, {c.oldKey, r32}});
                ++unsavedCount_;
            }
        }
        if (c.has && !c.skip && (!c.had || c.oldKey != c.newKey) && tg.applyChange(true, {c.newKey, r32})) {
            journal.push_back({true, tg.name, c.newKey, r32});
            if (!shared && unsavedComplete_) {
                tg.unsaved.push_back({true, {c.newKey, r32}});
                ++unsavedCount_;
            }
        }
        if (c.had != c.has || c.oldKey != c.newKey) indexDirty_ = true;
    }
    if (unsavedCount_ > unsavedLimit()) {
        // A bulk change: the flush rewrites the file, so stop keeping copies.
        for (auto& t : tags_) std::vector<std::pair<bool, IndexEntry>>().swap(t->unsaved);
        unsavedCount_ = 0;
        unsavedComplete_ = false;
    }
    recordCurrent(rec);
    for (MemoSlot& s : memoSlots_) s.changed = false;
    if (selected_) {
        const size_t t = static_cast<size_t>(std::find_if(tags_.begin(), tags_.end(), [&](auto& p) { return p.get() == selected_; }) - tags_.begin());
        if (t < changes.size()) {
            pos_ = {changes[t].newKey, static_cast<std::uint32_t>(rec)};
            posPending_ = false;
        }
    }
    int rc = 0;
    if (shared && hasIndex_) rc = appendJournal(journal);  // the pages and the journal still give the tags
    return done(rc);
}

}  // namespace xbase

// Whole-table work: flush, zap, pack, memo compaction, copies, added fields
// and the auto-increment counter.
#include "platform/xbase/data4.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/xbase/cdx_file.h"
#include "platform/xbase/data4_internal.h"
#include "platform/xbase/memo_file.h"
#include "platform/xbase/positioned_io.h"

namespace xbase {

using namespace detail;

// The records and memos reach the disk before an index saved with them is
// marked clean (saveIndex syncs them at that point), and in any case here.
int Data4::flush() {
    if (!open_) return 0;
    int rc = flushRecord();
    if (readOnly_) return rc;
    if (logging()) {
        // The log (one file) is synced; the records then go into the table
        // file and the index pages are written, both synced at checkpoints.
        const int s = settleRecords();
        if (rc == 0) rc = s;
        if (s == 0) {
            const int x = saveIndex(false);
            if (rc == 0) rc = x;
        }
        if (rc == 0 && logWantsCheckpoint()) rc = checkpoint();
        return rc;
    }
    if (exclusive_ || tableLocked_) {
        const int s = saveIndex(false);
        if (rc == 0) rc = s;
    }
    const int s = syncData();
    return rc != 0 ? rc : s;
}

int Data4::syncData() {
    if (dataUnsynced_) {
        if (::fdatasync(fd_) != 0) return err(e4write, "cannot flush the data file");
        dataUnsynced_ = false;
    }
    if (memo_ && memo_->sync() != 0) return err(e4write, "cannot flush the memo file");
    return 0;
}

int Data4::zapLocked(long first, long last) {
    if (!open_) return err(e4struct, "the table is not open");
    if (readOnly_) return err(e4write, "the table is open read-only");
    if (int rc = flushRecord(); rc != 0) return rc;
    if (int rc = checkpoint(); rc != 0) return rc;  // records move: nothing may be left to a log
    if (first < 1) first = 1;
    if (last > recCount_) last = recCount_;
    if (first > last) return 0;
    if (int rc = markIndexDirty(); rc != 0) return rc;
    const long removed = last - first + 1;
    std::string buf(static_cast<size_t>(recordLen_), '\0');
    for (long r = last + 1; r <= recCount_; ++r) {
        if (!io::preadAll(fd_, buf.data(), buf.size(), headerLen_ + static_cast<off_t>(r - 1) * recordLen_) ||
            !writeData(buf.data(), buf.size(), headerLen_ + static_cast<off_t>(r - 1 - removed) * recordLen_))
            return err(e4write, "cannot move records");
    }
    recCount_ -= removed;
    if (int rc = writeHeader(); rc != 0) return rc;
    const off_t end = headerLen_ + static_cast<off_t>(recCount_) * recordLen_;
    const char eofMark = 0x1A;
    writeData(&eofMark, 1, end);
    if (truncateData(end + 1) != 0) return err(e4write, "cannot shorten the data file");
    if (int rc = reindex(); rc != 0) return rc;
    return top() == r4eof ? 0 : 0;
}

// Packing moves live records down in place. Before each move the header's
// reserved bytes 16..23 name it (source, destination record), so that a pack
// cut short is finished by the next open: the named move is redone (moving a
// record again is harmless) and the compaction goes on from there. The file is
// shortened before the header gets the new count and loses the mark.
int Data4::compactRecords(long r, long out) {
    std::string buf(static_cast<size_t>(recordLen_), '\0');
    for (; r <= recCount_; ++r) {
        if (!io::preadAll(fd_, buf.data(), buf.size(), headerLen_ + static_cast<off_t>(r - 1) * recordLen_))
            return err(e4read, "cannot read the records");
        if (buf[0] == '*') continue;
        ++out;
        if (out == r) continue;
        unsigned char mark[12];
        putLe32(mark, static_cast<std::uint32_t>(r));
        putLe32(mark + 4, static_cast<std::uint32_t>(out));
        std::memcpy(mark + 8, kPackMark, 4);
        if (!writeData(mark, 12, 16) ||
            !writeData(buf.data(), buf.size(), headerLen_ + static_cast<off_t>(out - 1) * recordLen_))
            return err(e4write, "cannot move records");
    }
    const off_t end = headerLen_ + static_cast<off_t>(out) * recordLen_;
    const char eofMark = 0x1A;
    if (truncateData(end) != 0 || !writeData(&eofMark, 1, end)) return err(e4write, "cannot shorten the data file");
    recCount_ = out;
    std::memset(headerBytes_ + 16, 0, 12);
    if (int rc = writeHeader(); rc != 0) return rc;
    ::fdatasync(fd_);
    return 0;
}

bool Data4::packMarked() const { return std::memcmp(headerBytes_ + 24, kPackMark, 4) == 0; }

// Finishes a pack that was cut short (see compactRecords).
int Data4::finishInterruptedPack() {
    if (!packMarked()) return 0;
    const long src = static_cast<long>(le32(headerBytes_ + 16));
    const long dst = static_cast<long>(le32(headerBytes_ + 20));
    if (readOnly_) return err(e4data, "an interrupted pack needs the table opened for writing");
    if (lockByte(kIndexByte, 1, true, false) != 0) return err(r4noOpen, "the table is being repaired elsewhere");
    struct stat st;
    int rc = 0;
    if (::fstat(fd_, &st) != 0) rc = err(e4read, "cannot read the table");
    else if (st.st_size < headerLen_ + static_cast<long long>(recordLen_) * recCount_) {
        // Already shortened: only the header is missing its count.
        recCount_ = static_cast<long>((st.st_size - headerLen_) / recordLen_);
        std::memset(headerBytes_ + 16, 0, 12);
        rc = writeHeader();
    } else if (src < 1 || src > recCount_ || dst < 1 || dst >= src) {
        rc = err(e4data, "the pack mark in the data file header is damaged");
    } else {
        std::string buf(static_cast<size_t>(recordLen_), '\0');
        if (!io::preadAll(fd_, buf.data(), buf.size(), headerLen_ + static_cast<off_t>(src - 1) * recordLen_) ||
            !writeData(buf.data(), buf.size(), headerLen_ + static_cast<off_t>(dst - 1) * recordLen_))
            rc = err(e4write, "cannot finish the pack");
        else
            rc = compactRecords(src + 1, dst);
    }
    // The index no longer matches the records: mark it so that the open answers 70.
    unsavedComplete_ = false;
    if (rc == 0 && fileExists(cdxPath_)) cdxSetDirty(cdxPath_, true);
    unlockByte(kIndexByte, 1);
    return rc;
}

int Data4::packLocked() {
    if (!open_) return err(e4struct, "the table is not open");
    if (readOnly_) return err(e4write, "the table is open read-only");
    if (int rc = flushRecord(); rc != 0) return rc;
    if (int rc = checkpoint(); rc != 0) return rc;  // records move: nothing may be left to a log
    if (int rc = markIndexDirty(); rc != 0) return rc;
    if (int rc = compactRecords(1, 0); rc != 0) return rc;
    if (int rc = reindex(); rc != 0) return rc;
    top();
    return 0;
}

int Data4::memoCompressLocked() {
    if (!open_) return err(e4struct, "the table is not open");
    if (!memo_) return 0;
    if (readOnly_) return err(e4write, "the table is open read-only");
    if (int rc = flushRecord(); rc != 0) return rc;
    if (int rc = checkpoint(); rc != 0) return rc;  // records move: nothing may be left to a log
    const std::string tmp = fptPath_ + ".new";
    MemoFile fresh;
    if (fresh.create(tmp, memoBlockSize_) != 0) return err(e4create, "cannot create " + tmp);
    // New pointers for every record, written only after the new memo file is in place.
    std::vector<std::pair<long, std::string>> updates;
    std::string buf(static_cast<size_t>(recordLen_), '\0');
    for (long r = 1; r <= recCount_; ++r) {
        if (!io::preadAll(fd_, buf.data(), buf.size(), headerLen_ + static_cast<off_t>(r - 1) * recordLen_)) {
            ::unlink(tmp.c_str());
            return err(e4read, "cannot read the records");
        }
        bool any = false;
        for (const FieldDesc& f : fields_) {
            if (!f.isMemo()) continue;
            unsigned char* p = reinterpret_cast<unsigned char*>(buf.data() + f.offset);
            std::uint32_t block = f.len == 4 ? le32(p) : static_cast<std::uint32_t>(std::strtoul(std::string(reinterpret_cast<char*>(p), static_cast<size_t>(f.len)).c_str(), nullptr, 10));
            if (!block) continue;
            std::string bytes;
            std::uint32_t type = 1;
            if (memo_->read(block, bytes, &type) != 0) bytes.clear();
            std::uint32_t nb = 0;
            if (fresh.write(bytes, type, nb) != 0) { ::unlink(tmp.c_str()); return err(e4write, "cannot write " + tmp); }
            if (f.len == 4) putLe32(p, nb);
            else {
                char b[32];
                if (nb) std::snprintf(b, sizeof b, "%*u", f.len, nb); else std::memset(b, ' ', sizeof b);
                std::memcpy(p, b, static_cast<size_t>(f.len));
            }
            any = true;
        }
        if (any) updates.push_back({r, buf});
    }
    if (fresh.sync() != 0) { ::unlink(tmp.c_str()); return err(e4write, "cannot flush " + tmp); }
    fresh.close();
    if (::rename(tmp.c_str(), fptPath_.c_str()) != 0) { ::unlink(tmp.c_str()); return err(e4write, "cannot replace the memo file"); }
    for (auto& [r, bytes] : updates)
        if (!writeData(bytes.data(), bytes.size(), headerLen_ + static_cast<off_t>(r - 1) * recordLen_))
            return err(e4write, "cannot write the records");
    ::fdatasync(fd_);
    memo_->open(fptPath_, readOnly_);
    if (!eof_) readRecord(recNo_);
    return 0;
}

// The whole-table operations lock the table for their duration when the
// caller has not (50 when someone else holds any part of it).
int Data4::withTableLock(int (Data4::*op)()) {
    if (!open_) return err(e4struct, "the table is not open");
    unmapFile();
    struct Drop { Data4& d; ~Drop() { d.unmapFile(); } } drop{*this};  // the length changes
    if (readOnly_) return err(e4write, "the table is open read-only");
    if (exclusive_ || tableLocked_) return (this->*op)();
    if (int rc = flushRecord(); rc != 0) return rc;
    if (int rc = lockAll(); rc != 0) return rc;
    const int rc = (this->*op)();
    const int u = unlock();
    return rc != 0 ? rc : u;
}

int Data4::pack() { return withTableLock(&Data4::packLocked); }
int Data4::memoCompress() { return withTableLock(&Data4::memoCompressLocked); }
int Data4::zap(long first, long last) {
    zapFirst_ = first;
    zapLast_ = last;
    return withTableLock(&Data4::zapRange);
}
int Data4::zapRange() { return zapLocked(zapFirst_, zapLast_); }

Field4info Data4::fieldInfo() const {
    Field4info info;
    for (const FieldDesc& f : fields_) info.items.push_back({f.name, f.type, f.len, f.dec, f.attribute});
    return info;
}

Tag4info Data4::tagInfo() const {
    Tag4info info;
    for (const auto& t : tags_) info.items.push_back({t->name, t->exprText, t->filterText, t->unique, t->descending ? 1 : 0});
    return info;
}

double Data4::autoIncrementNext() const {
    for (const FieldDesc& f : fields_)
        if (f.attribute == r4autoIncrement) return f.autoNext;
    return 0;
}

int Data4::autoIncrementSet(double next) {
    if (!open_) return err(e4struct, "the table is not open");
    if (int rc = checkpoint(); rc != 0) return rc;  // a log's older values must not come back
    if (next < 0 || next > 4294967295.0) return err(e4parm, "auto-increment value out of range");
    for (FieldDesc& f : fields_)
        if (f.attribute == r4autoIncrement) f.autoNext = static_cast<std::uint32_t>(next);
    return writeFieldDescriptors();
}

// Appends to target (whose append has started) a copy of one of our records:
// its bytes over the start of target's record, its memos read and given anew.
int Data4::appendCopy(Data4& target, const std::string& record) {
    std::memcpy(target.record(), record.data(), record.size());
    for (size_t i = 0; i < fields_.size(); ++i) {
        const FieldDesc& f = fields_[i];
        if (!f.isMemo()) continue;
        const std::uint32_t block = f.len == 4 ? le32(reinterpret_cast<const unsigned char*>(record.data() + f.offset)) : 0;
        std::string bytes;
        if (block && memo_) memo_->read(block, bytes);
        target.memoSlots_[i].loaded = true;
        target.memoSlots_[i].changed = true;
        target.memoSlots_[i].bytes = std::move(bytes);
    }
    return target.append();
}

int Data4::copyTable(const char* name, int blockSizeKB) {
    (void)blockSizeKB;
    if (!open_) return err(e4struct, "the table is not open");
    if (!name || !*name) return err(e4parm, "no name for the copy");
    if (int rc = flushRecord(); rc != 0) return rc;
    if (int rc = settleRecords(); rc != 0) return rc;  // the records are read from the table file
    Data4 target;
    Field4info fi = fieldInfo();
    Tag4info ti = tagInfo();
    const int savedTemp = code_->createTemp;
    code_->createTemp = 0;
    const int savedAccess = code_->accessMode;
    code_->accessMode = OPEN4DENY_RW;
    int rc = target.create(*code_, name, fi, nullptr);
    code_->createTemp = savedTemp;
    code_->accessMode = savedAccess;
    if (rc != 0) return rc;
    target.autoIncrementDisable();
    recCount();
    std::string buf(static_cast<size_t>(recordLen_), '\0');
    for (long r = 1; r <= recCount_ && rc == 0; ++r) {
        if (!io::preadAll(fd_, buf.data(), buf.size(), headerLen_ + static_cast<off_t>(r - 1) * recordLen_)) { rc = err(e4read, "cannot read the records"); break; }
        if (buf[0] == '*') continue;
        target.appendStart(0);
        rc = appendCopy(target, buf);
    }
    if (rc == 0) {
        for (size_t i = 0; i < fields_.size(); ++i) target.fields_[i].autoNext = fields_[i].autoNext;
        rc = target.writeFieldDescriptors();
    }
    if (rc == 0 && !ti.items.empty()) rc = target.indexCreate(ti);
    const int c = target.close();
    return rc != 0 ? rc : c;
}

int Data4::fieldsAdd(const Field4info& add) {
    if (!open_) return err(e4struct, "the table is not open");
    if (!exclusive_) return err(e4exclusive, "adding fields needs the table open exclusively");
    if (int rc = flushRecord(); rc != 0) return rc;
    if (int rc = checkpoint(); rc != 0) return rc;  // the records are read from the table file
    Field4info fi = fieldInfo();
    for (const auto& it : add.items) fi.items.push_back(it);
    Tag4info ti = tagInfo();
    const std::string tmpBase = base_ + ".addfld";
    std::vector<std::uint32_t> nexts;
    for (const FieldDesc& f : fields_) nexts.push_back(f.autoNext);
    Data4 target;
    const int savedSafety = code_->safety, savedTemp = code_->createTemp;
    code_->safety = 0;
    code_->createTemp = 0;
    int rc = target.create(*code_, tmpBase.c_str(), fi, nullptr);
    code_->safety = savedSafety;
    code_->createTemp = savedTemp;
    if (rc != 0) return rc;
    target.autoIncrementDisable();
    std::string buf(static_cast<size_t>(recordLen_), '\0');
    for (long r = 1; r <= recCount_ && rc == 0; ++r) {
        if (!io::preadAll(fd_, buf.data(), buf.size(), headerLen_ + static_cast<off_t>(r - 1) * recordLen_)) { rc = err(e4read, "cannot read the records"); break; }
        target.appendStart(0);
        target.blank();
        rc = appendCopy(target, buf);  // old fields keep their offsets
    }
    if (rc == 0) {
        for (size_t i = 0; i < nexts.size(); ++i) target.fields_[i].autoNext = nexts[i];
        rc = target.writeFieldDescriptors();
    }
    target.close();
    if (rc != 0) {
        ::unlink((tmpBase + ".dbf").c_str());
        ::unlink((tmpBase + ".fpt").c_str());
        return rc;
    }
    Code4& code = *code_;
    const std::string base = base_;
    const std::string aliasKeep = alias_;
    close();
    ::rename((tmpBase + ".dbf").c_str(), (base + ".dbf").c_str());
    if (fileExists(tmpBase + ".fpt")) ::rename((tmpBase + ".fpt").c_str(), (base + ".fpt").c_str());
    ::unlink((base + ".cdx").c_str());
    const int savedAccess = code.accessMode, savedAuto = code.autoOpen;
    code.accessMode = OPEN4DENY_RW;
    code.autoOpen = 0;
    rc = open(code, base.c_str());
    code.accessMode = savedAccess;
    code.autoOpen = savedAuto;
    if (rc != 0) return rc;
    alias_ = aliasKeep;
    if (!ti.items.empty()) rc = indexCreate(ti);
    return rc;
}

}  // namespace xbase

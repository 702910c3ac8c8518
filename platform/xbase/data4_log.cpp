// The record log of a table open exclusively for writing: records go to the
// log, then (once it is synced) into the table file; a flush syncs the log
// alone, a checkpoint the table and index files; an open finishes what a log
// left behind.
#include "platform/xbase/data4.h"

#include <unistd.h>

#include <algorithm>

#include "platform/xbase/cdx_file.h"
#include "platform/xbase/data4_internal.h"
#include "platform/xbase/memo_file.h"
#include "platform/xbase/positioned_io.h"
#include "platform/xbase/record_log.h"

namespace xbase {

using namespace detail;

namespace {

// Records kept for the table file before they go into it (a bulk of writes
// with no flush syncs the log this often).
constexpr size_t kPendingLimit = 1024;
// Log bytes after which a flush empties it into the files.
constexpr std::uint64_t kLogCheckpoint = 4u << 20;

}  // namespace

int Data4::logRecord(long rec, const std::vector<std::pair<int, std::uint32_t>>& autoNext) {
    if (!log_) log_ = std::make_unique<RecordLog>();
    if (!log_->isOpen()) {
        const int rc = log_->open(RecordLog::pathFor(base_), logTable());
        if (rc == r4locked) {
            // Another handle's log by that name (a table file replaced under
            // it): this handle writes its records straight, as when shared.
            logDisabled_ = true;
            return writeRecordDirect(rec, autoNext);
        }
        if (rc != 0) return err(e4write, "cannot make the record log");
    }
    RecordLogEntry e;
    e.rec = static_cast<std::uint32_t>(rec);
    e.recCount = static_cast<std::uint32_t>(std::max(recCount_, rec));
    for (const auto& [field, next] : autoNext) e.autoNext.push_back({static_cast<std::uint16_t>(field), next});
    e.record = rec_;
    if (log_->append(e) != 0) return err(e4write, "cannot write the record log");
    pending_[rec] = rec_;
    if (pending_.size() <= kPendingLimit) return 0;
    if (int rc = settleRecords(); rc != 0) return rc;
    return logWantsCheckpoint() ? checkpoint() : 0;
}

int Data4::settleRecords() {
    if (pending_.empty()) return 0;
    // Memo blocks first: a record in the log must not point at blocks the disk lacks.
    if (memo_ && memo_->sync() != 0) return err(e4write, "cannot flush the memo file");
    if (log_ && log_->sync() != 0) return err(e4write, "cannot flush the record log");
    for (const auto& [rec, bytes] : pending_)
        if (!writeData(bytes.data(), bytes.size(), headerLen_ + static_cast<off_t>(rec - 1) * recordLen_))
            return err(e4write, "cannot write the record");
    pending_.clear();
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].attribute != r4autoIncrement) continue;
        unsigned char b[4];
        putLe32(b, fields_[i].autoNext);
        if (!writeData(b, 4, static_cast<off_t>(32 + 32 * i + 19))) return err(e4write, "cannot write the field descriptions");
    }
    if (recCount_ != fileRecCount_) {
        const char eofMark = 0x1A;
        writeData(&eofMark, 1, headerLen_ + static_cast<off_t>(recCount_) * recordLen_);
        if (int rc = writeHeader(); rc != 0) return rc;
    }
    return 0;
}

// Not while index pages written since the last sync rely on the log: only
// at the end of a flush, or between flushes (the index kept in memory).
bool Data4::logWantsCheckpoint() const { return log_ && log_->used() > kLogCheckpoint; }

int Data4::checkpoint() {
    if (!log_ || !log_->isOpen()) return 0;
    if (int rc = settleRecords(); rc != 0) return rc;
    if (int rc = syncData(); rc != 0) return rc;
    if (indexUnsynced_ && cdxFd_ >= 0) {
        if (::fdatasync(cdxFd_) != 0) return err(e4write, "cannot flush the index file");
        indexUnsynced_ = false;
    }
    return log_->reset() == 0 ? 0 : err(e4write, "cannot write the record log");
}

RecordLog::Table Data4::logTable() const {
    RecordLog::Table t;
    t.recordLen = static_cast<std::uint32_t>(recordLen_);
    t.headerLen = static_cast<std::uint32_t>(headerLen_);
    t.device = fileDevice_;
    t.inode = fileInode_;
    return t;
}

int Data4::recoverFromLog() {
    const std::string path = RecordLog::pathFor(base_);
    std::vector<RecordLogEntry> entries;
    RecordLog log;
    const RecordLog::Found found = log.takeOver(path, logTable(), entries);
    if (found == RecordLog::Found::None || found == RecordLog::Found::Held) return 0;
    if (readOnly_) {
        if (found == RecordLog::Found::Entries && !entries.empty())
            return err(r4noOpen, "the table was left in the middle of writing; opened for writing once, it is finished");
        return 0;
    }
    if (!entries.empty()) {
        // One opener finishes it; others wait and find it done.
        lockByte(kIndexByte, 1, true, true);
        for (const RecordLogEntry& e : entries) {
            if (!writeData(e.record.data(), e.record.size(), headerLen_ + static_cast<off_t>(e.rec - 1) * recordLen_)) {
                unlockByte(kIndexByte, 1);
                return err(e4write, "cannot write the records the record log holds");
            }
            recCount_ = std::max(recCount_, static_cast<long>(e.recCount));
            for (const auto& [field, next] : e.autoNext)
                if (field < fields_.size()) fields_[field].autoNext = next;
        }
        const char eofMark = 0x1A;
        writeData(&eofMark, 1, headerLen_ + static_cast<off_t>(recCount_) * recordLen_);
        int rc = writeHeader();
        if (rc == 0) rc = writeFieldDescriptors();
        if (rc == 0) rc = syncData();
        // The index may lack what the log held: the open sends it to the repair path.
        if (rc == 0 && fileExists(cdxPath_) && cdxSetDirty(cdxPath_, true) != 0) rc = err(e4write, "cannot write the index file");
        unlockByte(kIndexByte, 1);
        if (rc != 0) return rc;
    }
    log.remove();
    return 0;
}

}  // namespace xbase

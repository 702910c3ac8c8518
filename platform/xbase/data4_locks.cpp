// Record, table and engine locks: open file description locks on bytes of
// the .dbf beyond any real data.
#include "platform/xbase/data4.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/xbase/data4_internal.h"

namespace xbase {

using namespace detail;

// ---------------------------------------------------------------- lock bytes

int Data4::lockByte(std::uint64_t start, std::uint64_t len, bool write, bool wait) {
    struct flock fl {};
    fl.l_type = static_cast<short>(write ? F_WRLCK : F_RDLCK);
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = static_cast<off_t>(len);
    for (;;) {
        if (::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return 0;
        if (errno == EINTR) continue;
        return r4locked;
    }
}

void Data4::unlockByte(std::uint64_t start, std::uint64_t len) {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = static_cast<off_t>(len);
    ::fcntl(fd_, F_OFD_SETLK, &fl);
}

// Tries the configured number of times (WAIT4EVER waits).
int Data4::lockRange(std::uint64_t start, std::uint64_t len, bool write) {
    const int attempts = code_->lockAttempts;
    if (attempts == WAIT4EVER) return lockByte(start, len, write, true);
    const int tries = std::max(1, attempts);
    for (int i = 0; i < tries; ++i) {
        if (lockByte(start, len, write, false) == 0) return 0;
        if (i + 1 < tries) std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, code_->lockDelay)));
    }
    return r4locked;
}

// The writers' mutex. Held briefly by every shared write, and for as long as
// a whole-table lock lasts: a holder of the table lock makes the configured
// attempts answer 50, a brief write is waited for.
int Data4::lockIndexForWrite() {
    if (code_->lockAttempts == WAIT4EVER) return lockByte(kIndexByte, 1, true, true);
    const int tries = std::max(1, code_->lockAttempts);
    for (int i = 0;;) {
        if (lockByte(kIndexByte, 1, true, false) == 0) return 0;
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(kTableByte);
        fl.l_len = 1;
        const bool tableHeld = ::fcntl(fd_, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
        if (!tableHeld) return lockByte(kIndexByte, 1, true, true);
        if (++i >= tries) return r4locked;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, code_->lockDelay)));
    }
}

// ---------------------------------------------------------------- locks

int Data4::lock(long rec) {
    if (!open_) return err(e4struct, "the table is not open");
    if (exclusive_ || tableLocked_ || lockedRecs_.count(rec)) return 0;
    if (rec < 1) return err(e4parm, "bad record number to lock");
    if (lockRange(kRecBase + static_cast<std::uint64_t>(rec), 1, true) != 0) return r4locked;
    lockedRecs_.insert(rec);
    // A record read before the lock may be stale: read it again unless changed.
    if (rec == recNo_ && !changed_ && !eof_) readRecord(rec);
    return 0;
}

int Data4::lockAll() {
    if (!open_) return err(e4struct, "the table is not open");
    if (exclusive_ || tableLocked_) return 0;
    // Records before the index byte, the order every writer follows, so that
    // two lockers never wait on each other.
    if (lockRange(kRecBase, kRecSpan, true) != 0) return r4locked;
    if (lockRange(kTableByte, 1, true) != 0 || lockRange(kIndexByte, 1, true) != 0) {
        unlockByte(kTableByte, 1);
        unlockByte(kRecBase, kRecSpan);
        for (long r : lockedRecs_) lockByte(kRecBase + static_cast<std::uint64_t>(r), 1, true, false);
        return r4locked;
    }
    lockedRecs_.clear();
    tableLocked_ = false;
    const int refreshed = refreshShared(true);
    tableLocked_ = true;
    if (refreshed != 0) {
        unlock();
        return refreshed;
    }
    if (!changed_ && !eof_ && recNo_ >= 1 && recNo_ <= recCount_) readRecord(recNo_);
    return 0;
}

bool Data4::lockTest(long rec) const { return exclusive_ || tableLocked_ || lockedRecs_.count(rec) > 0; }

int Data4::unlock() {
    if (!open_) return 0;
    int rc = 0;
    if (!readOnly_ && (exclusive_ || tableLocked_ || !lockedRecs_.empty())) {
        rc = flushRecord();
        if (tableLocked_) {
            const int s = saveIndex(false);
            if (rc == 0) rc = s;
        }
        // The written records are in the table file after an unlock (from the
        // record log, which is synced for that).
        const int s = settleRecords();
        if (rc == 0) rc = s;
    }
    for (long r : lockedRecs_) unlockByte(kRecBase + static_cast<std::uint64_t>(r), 1);
    lockedRecs_.clear();
    if (tableLocked_) {
        unlockByte(kRecBase, kRecSpan);
        unlockByte(kIndexByte, 1);
        unlockByte(kTableByte, 1);
        tableLocked_ = false;
    }
    return rc;
}

}  // namespace xbase

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "platform/xbase/cdx_file.h"
#include "platform/xbase/data4_internal.h"
#include "platform/xbase/tests/xbase_fixture.h"

namespace xbase {
namespace {

using test::XbaseTest;

Field4info counterFields() {
    Field4info fi;
    fi.add("NAME", 'C', 10);
    fi.add("HITS", 'I', 4);
    fi.add("ID", 'B', 8, 0, r4autoIncrement);
    return fi;
}

Tag4info counterTags() {
    Tag4info ti;
    ti.add("ID_TAG", "ID", nullptr, r4unique);
    ti.add("NAME", "UPPER(NAME)");
    return ti;
}

class LockTest : public XbaseTest {
protected:
    void SetUp() override {
        Data4 d;
        ASSERT_EQ(0, d.create(code, path("t").c_str(), counterFields(), &tags));
        for (int i = 0; i < 5; ++i) ASSERT_EQ(0, d.appendBlank());
        ASSERT_EQ(0, d.close());
    }
    Tag4info tags = counterTags();
};

TEST_F(LockTest, RecordAndTableLocksAnswer50WhileHeldElsewhere) {
    Code4 other;
    Data4 a, b;
    ASSERT_EQ(0, a.open(code, path("t").c_str()));
    ASSERT_EQ(0, b.open(other, path("t").c_str()));
    ASSERT_EQ(0, a.lock(1));
    EXPECT_EQ(r4locked, b.lock(1));
    EXPECT_EQ(0, b.lock(2));
    EXPECT_EQ(r4locked, a.lockAll());
    // a write of a record locked elsewhere is refused, not lost silently
    b.go(1);
    Field4(b, "HITS").assignLong(5);
    EXPECT_EQ(r4locked, b.write());
    EXPECT_EQ(1, b.changed());  // kept for a retry
    ASSERT_EQ(0, a.unlock());
    EXPECT_EQ(0, b.write());
    ASSERT_EQ(0, b.unlock());
    a.go(1);
    EXPECT_EQ(5, Field4(a, "HITS").getLong());
    ASSERT_EQ(0, a.lockAll());
    EXPECT_EQ(r4locked, b.lock(3));
    EXPECT_EQ(r4locked, b.appendBlank());  // appends wait for the table lock's attempts
    EXPECT_EQ(5, b.recCount());
    ASSERT_EQ(0, a.unlock());
    EXPECT_EQ(0, b.appendBlank());
    EXPECT_EQ(6, a.recCount());
}

// A write refused for a lock held elsewhere (the record's, or the writers'
// byte under another's table lock) answers 50 and keeps the change for
// another write(); whatever the table does next (an unlock, a move, a close)
// must not write that change behind the caller's back.
TEST_F(LockTest, ARefusedWriteIsNeverWrittenLater) {
    enum class Held { Record, WritersByte };
    enum class Then { Unlock, Move, Close };
    struct Case {
        const char* name;
        Held held;
        Then then;
    };
    const Case cases[] = {
        {"record locked elsewhere, then unlock", Held::Record, Then::Unlock},
        {"record locked elsewhere, then move", Held::Record, Then::Move},
        {"record locked elsewhere, then close", Held::Record, Then::Close},
        {"writers' byte held elsewhere, then unlock", Held::WritersByte, Then::Unlock},
        {"writers' byte held elsewhere, then move", Held::WritersByte, Then::Move},
        {"writers' byte held elsewhere, then close", Held::WritersByte, Then::Close},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Code4 other;
        Data4 holder, b;
        ASSERT_EQ(0, holder.open(other, path("t").c_str()));
        ASSERT_EQ(0, b.open(code, path("t").c_str()));
        const long before = [&] {
            b.go(1);
            return Field4(b, "HITS").getLong();
        }();
        // Another writer's table lock, as it looks from here: the table byte
        // and the writers' byte held by another open file description.
        const int fd = ::open(path("t.dbf").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        auto hold = [&](std::uint64_t at, short type) {
            struct flock fl {};
            fl.l_type = type;
            fl.l_whence = SEEK_SET;
            fl.l_start = static_cast<off_t>(at);
            fl.l_len = 1;
            return ::fcntl(fd, F_OFD_SETLK, &fl);
        };
        if (c.held == Held::Record) {
            ASSERT_EQ(0, holder.lock(1));
            ASSERT_EQ(0, b.lock(2));  // some lock of its own, which the unlock releases
        } else {
            ASSERT_EQ(0, b.lock(1));
            ASSERT_EQ(0, hold(detail::kTableByte, F_WRLCK));
            ASSERT_EQ(0, hold(detail::kIndexByte, F_WRLCK));
        }
        ASSERT_EQ(0, b.go(1));
        ASSERT_EQ(0, Field4(b, "HITS").assignLong(before + 40));
        EXPECT_EQ(r4locked, b.write());
        EXPECT_EQ(1, b.changed());  // kept for a retry by write()
        // The other side lets go; then the table moves on without a write().
        ASSERT_EQ(0, holder.unlock());
        ASSERT_EQ(0, hold(detail::kIndexByte, F_UNLCK));
        ASSERT_EQ(0, hold(detail::kTableByte, F_UNLCK));
        ::close(fd);
        switch (c.then) {
            case Then::Unlock: EXPECT_EQ(0, b.unlock()); break;
            case Then::Move: EXPECT_EQ(0, b.go(3)); break;
            case Then::Close: EXPECT_EQ(0, b.close()); break;
        }
        ASSERT_EQ(0, holder.go(1));
        EXPECT_EQ(before, Field4(holder, "HITS").getLong());
        if (b.isValid()) {
            ASSERT_EQ(0, b.unlock());
            ASSERT_EQ(0, b.go(1));
            EXPECT_EQ(before, Field4(b, "HITS").getLong());
            EXPECT_EQ(0, b.changed());
        }
    }
}

TEST_F(LockTest, WaitingLockGetsTheRecordWhenReleased) {
    Code4 other;
    other.lockAttempts = WAIT4EVER;
    Data4 a, b;
    ASSERT_EQ(0, a.open(code, path("t").c_str()));
    ASSERT_EQ(0, b.open(other, path("t").c_str()));
    ASSERT_EQ(0, a.lock(2));
    std::atomic<int> answer{-1};
    std::thread t([&] { answer = b.lock(2); });
    // The waiter cannot finish before the release; after it, it must.
    a.go(2);
    Field4(a, "HITS").assignLong(9);
    ASSERT_EQ(0, a.unlock());  // writes the change, then releases
    t.join();
    EXPECT_EQ(0, answer.load());
    b.go(2);
    EXPECT_EQ(9, Field4(b, "HITS").getLong());
}

TEST_F(LockTest, ExclusiveOpenIsRefusedWhileOthersHoldTheTable) {
    Code4 other;
    other.errOpen = 0;
    Data4 a, b;
    ASSERT_EQ(0, a.open(code, path("t").c_str()));
    other.accessMode = OPEN4DENY_RW;
    EXPECT_EQ(r4noOpen, b.open(other, path("t").c_str()));
    EXPECT_EQ(r4noOpen, other.errorCode);
    a.close();
    ASSERT_EQ(0, b.open(other, path("t").c_str()));
    code.errOpen = 0;
    EXPECT_EQ(r4noOpen, a.open(code, path("t").c_str()));
}

TEST_F(LockTest, EnforcedLockingRefusesUnlockedChanges) {
    code.lockEnforce = 1;
    Data4 a;
    ASSERT_EQ(0, a.open(code, path("t").c_str()));
    a.go(1);
    EXPECT_EQ(e4lock, Field4(a, "HITS").assignLong(1));
    EXPECT_EQ(0, a.changed());
    ASSERT_EQ(0, a.lock(1));
    EXPECT_EQ(0, Field4(a, "HITS").assignLong(1));
    EXPECT_EQ(0, a.unlock());
    a.go(1);
    EXPECT_EQ(1, Field4(a, "HITS").getLong());
}

// Under enforced locking every kind of change of a record not locked is
// refused with e4lock, and so is the write that follows: the change is not
// in the record, and a write answering success would hide its loss.
TEST_F(LockTest, EnforcedLockingReportsRefusedChangesAtTheWrite) {
    Field4info fi;
    fi.add("NAME", 'C', 10);
    fi.add("NOTE", 'M', 4);
    {
        Data4 m;
        ASSERT_EQ(0, m.create(code, path("m").c_str(), fi));
        ASSERT_EQ(0, m.appendBlank());
        ASSERT_EQ(0, m.appendBlank());
        ASSERT_EQ(0, m.go(2));
        ASSERT_EQ(0, m.deleteRec());
        ASSERT_EQ(0, m.write());
        ASSERT_EQ(0, m.close());
    }
    struct Case {
        const char* name;
        long rec;
        int (*change)(Data4&);
        bool (*applied)(Data4&);
    };
    const Case cases[] = {
        {"field", 1, [](Data4& d) { return Field4(d, "NAME").assign("changed"); },
         [](Data4& d) { return Field4(d, "NAME").str() == "changed   "; }},
        {"memo", 1, [](Data4& d) { return Field4memo(d, "NOTE").assign("a note"); },
         [](Data4& d) { return Field4memo(d, "NOTE").str() == "a note"; }},
        {"delete", 1, [](Data4& d) { return d.deleteRec(); }, [](Data4& d) { return d.deleted() == 1; }},
        {"recall", 2, [](Data4& d) { return d.recall(); }, [](Data4& d) { return d.deleted() == 0; }},
    };
    code.lockEnforce = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Data4 d;
        ASSERT_EQ(0, d.open(code, path("m").c_str()));
        ASSERT_EQ(0, d.go(c.rec));
        EXPECT_EQ(e4lock, c.change(d));
        EXPECT_EQ(0, d.changed());
        EXPECT_EQ(e4lock, d.write());
        // moving on forgets the refusal
        ASSERT_EQ(0, d.go(c.rec));
        EXPECT_EQ(0, d.write());
        // locked, the same change goes through
        ASSERT_EQ(0, d.lock(c.rec));
        EXPECT_EQ(0, c.change(d));
        EXPECT_EQ(0, d.write());
        ASSERT_EQ(0, d.unlock());
        ASSERT_EQ(0, d.go(c.rec));
        EXPECT_TRUE(c.applied(d));
        ASSERT_EQ(0, d.close());
        // put the row back for the next case
        code.lockEnforce = 0;
        Data4 r;
        ASSERT_EQ(0, r.open(code, path("m").c_str()));
        ASSERT_EQ(0, r.go(1));
        Field4(r, "NAME").assign("");
        Field4memo(r, "NOTE").assign("");
        r.recall();
        ASSERT_EQ(0, r.go(2));
        r.deleteRec();
        ASSERT_EQ(0, r.close());
        code.lockEnforce = 1;
    }
}

// Unlocking a table open exclusively writes a pending change of the current
// record, as moving the cursor would (the table's own unlock and the
// context's group unlock alike).
TEST_F(LockTest, UnlockOnAnExclusiveTableWritesThePendingChange) {
    struct Case { const char* name; bool group; };
    for (const Case c : {Case{"table", false}, Case{"group", true}}) {
        SCOPED_TRACE(c.name);
        code.accessMode = OPEN4DENY_RW;
        Data4 a;
        ASSERT_EQ(0, a.open(code, path("t").c_str()));
        ASSERT_EQ(0, a.go(3));
        const long hits = Field4(a, "HITS").getLong() + 7;
        ASSERT_EQ(0, Field4(a, "HITS").assignLong(hits));
        ASSERT_EQ(1, a.changed());
        ASSERT_EQ(0, c.group ? code.unlock() : a.unlock());
        EXPECT_EQ(0, a.changed());
        // the record is in the file now, before any move or close
        const std::string dbf = test::readFile(path("t.dbf"));
        const size_t headerLen = static_cast<unsigned char>(dbf[8]) | (static_cast<unsigned char>(dbf[9]) << 8);
        const size_t recLen = static_cast<unsigned char>(dbf[10]) | (static_cast<unsigned char>(dbf[11]) << 8);
        std::int32_t stored = 0;
        std::memcpy(&stored, dbf.data() + headerLen + 2 * recLen + 1 + 10, 4);
        EXPECT_EQ(hits, stored);
        ASSERT_EQ(0, a.close());
    }
}

TEST_F(LockTest, GroupLockPlacesAllOrNone) {
    Field4info fi;
    fi.add("X", 'I', 4);
    Data4 second;
    ASSERT_EQ(0, second.create(code, path("u").c_str(), fi));
    second.appendBlank();
    Data4 a;
    ASSERT_EQ(0, a.open(code, path("t").c_str()));
    Code4 other;
    Data4 blocker;
    ASSERT_EQ(0, blocker.open(other, path("u").c_str()));
    ASSERT_EQ(0, blocker.lock(1));
    code.lockAddAll(a);
    code.lockAdd(second, 1);
    EXPECT_EQ(r4locked, code.lock());
    EXPECT_FALSE(a.lockTest(3));  // nothing kept from the failed group
    blocker.unlock();
    EXPECT_EQ(0, code.lock());
    EXPECT_TRUE(a.lockTest(3));
    EXPECT_TRUE(second.lockTest(1));
    EXPECT_EQ(0, code.unlock());
    EXPECT_FALSE(a.lockTest(3));
}

// A writer that dies with index changes unsaved leaves the index marked: the
// next open answers 70 so that the repair path rebuilds it.
TEST_F(LockTest, CrashWithUnsavedIndexMakesTheNextOpenAnswer70) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Code4 c;
        Data4 d;
        if (d.open(c, path("t").c_str()) != 0 || d.lockAll() != 0) _exit(1);
        for (int i = 0; i < 3; ++i)
            if (d.appendBlank() != 0) _exit(2);
        _exit(0);  // no close, no flush
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(0, WEXITSTATUS(status));
    Data4 d;
    code.errOpen = 0;
    EXPECT_EQ(r4noOpen, d.open(code, path("t").c_str()));
    // repair: open without the index, rebuild it from the description
    code.autoOpen = 0;
    ASSERT_EQ(0, d.open(code, path("t").c_str()));
    ASSERT_EQ(0, d.indexCreate(tags));
    ASSERT_EQ(0, d.close());
    code.autoOpen = 1;
    ASSERT_EQ(0, d.open(code, path("t").c_str()));
    EXPECT_EQ(8, d.recCount());
    ASSERT_EQ(0, d.select("ID_TAG"));
    EXPECT_EQ(0, d.seek(8.0));
    EXPECT_EQ(9, d.autoIncrementNext());
}

// A table already open when another writer died: its next write finds the
// index still marked and rebuilds it before going on.
TEST_F(LockTest, SurvivingWriterRebuildsAnIndexLeftUnfinished) {
    Data4 survivor;
    ASSERT_EQ(0, survivor.open(code, path("t").c_str()));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Code4 c;
        Data4 d;
        if (d.open(c, path("t").c_str()) != 0 || d.lockAll() != 0) _exit(1);
        d.appendStart();
        d.blank();
        Field4(d, "NAME").assign("orphan");
        if (d.append() != 0) _exit(2);
        _exit(0);  // dies holding unsaved index changes
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(0, WEXITSTATUS(status));
    survivor.appendStart();
    survivor.blank();
    Field4(survivor, "NAME").assign("after");
    ASSERT_EQ(0, survivor.append());
    ASSERT_EQ(0, survivor.select("NAME"));
    EXPECT_EQ(0, survivor.seek("ORPHAN"));
    EXPECT_EQ(6, survivor.recNo());
    EXPECT_EQ(0, survivor.seek("AFTER"));
    EXPECT_EQ(7, survivor.recNo());
    survivor.close();
    Data4 fresh;
    ASSERT_EQ(0, fresh.open(code, path("t").c_str()));  // nothing left to repair
}

// A writer killed while rewriting the index leaves its temporary beside it;
// the next open removes it, but only a temporary of this index that no live
// writer holds, and not from a table opened read-only.
TEST_F(LockTest, OrphanIndexTemporariesAreRemovedByTheNextOpen) {
    const std::string orphan = path(".t.cdx.tmpAb12Cd"), live = path(".t.cdx.tmpLive01");
    const std::vector<std::string> others = {
        path(".t.cdx.tmpAb12C"),   path(".t.cdx.tmpAb12Cd7"), path("t.cdx.tmpAb12Cd"), path(".u.cdx.tmpAb12Cd"),
        path(".t.dbf.tmpAb12Cd"),  path(".t.cdx.tmpAb-2Cd"),  path(".t.cdx.tmpAb12Cd.x")};
    test::writeFile(orphan, "half an index");
    for (const std::string& o : others) test::writeFile(o, "not ours");
    // A live writer in another process: its temporary is locked while it writes.
    int ready[2], finish[2];
    ASSERT_EQ(0, ::pipe(ready));
    ASSERT_EQ(0, ::pipe(finish));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = ::open(live.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &fl) != 0) _exit(1);
        char c = 1;
        if (::write(ready[1], &c, 1) != 1 || ::read(finish[0], &c, 1) != 1) _exit(2);
        _exit(0);  // dies mid-write: the temporary stays
    }
    char c = 0;
    ASSERT_EQ(1, ::read(ready[0], &c, 1));
    auto exists = [](const std::string& p) { return ::access(p.c_str(), F_OK) == 0; };
    Data4 d;
    code.readOnly = 1;
    ASSERT_EQ(0, d.open(code, path("t").c_str()));
    ASSERT_EQ(0, d.close());
    EXPECT_TRUE(exists(orphan)) << "a read-only open changes nothing";
    code.readOnly = 0;
    ASSERT_EQ(0, d.open(code, path("t").c_str()));
    ASSERT_EQ(0, d.close());
    EXPECT_FALSE(exists(orphan));
    EXPECT_TRUE(exists(live)) << "a live writer's temporary was removed";
    for (const std::string& o : others) EXPECT_TRUE(exists(o)) << o;
    ASSERT_EQ(1, ::write(finish[1], &c, 1));
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(0, d.open(code, path("t").c_str()));
    EXPECT_FALSE(exists(live)) << "the writer is gone: its temporary is an orphan now";
    EXPECT_EQ(5, d.recCount());
    for (int fd : {ready[0], ready[1], finish[0], finish[1]}) ::close(fd);
}

// Records read again and again are read through a mapping of the table
// file. A file shortened under a shared reader (a pack elsewhere shortens it
// before the new count is written; an outside program may do anything) ends
// the table there, within the mapping's last page (zeros) and past it (a bus
// error) alike.
TEST_F(LockTest, ATableShortenedUnderAReaderEndsWhereTheFileEnds) {
    {
        Data4 d;
        ASSERT_EQ(0, d.open(code, path("t").c_str()));
        for (int i = 0; i < 400; ++i) ASSERT_EQ(0, d.appendBlank());  // several pages of records
    }
    Data4 reader;
    ASSERT_EQ(0, reader.open(code, path("t").c_str()));
    ASSERT_EQ(405, reader.recCount());
    for (int pass = 0; pass < 4; ++pass)  // read often enough that the reads go through the mapping
        for (long rec = 1; rec <= 405; rec += 16) ASSERT_EQ(0, reader.go(rec));
    ASSERT_EQ(0, reader.go(405));
    const std::string dbf = path("t.dbf");
    const std::string head = test::readFile(dbf).substr(0, 12);
    const std::uintmax_t headerLen = static_cast<unsigned char>(head[8]) | (static_cast<unsigned char>(head[9]) << 8);
    const std::uintmax_t recordLen = static_cast<unsigned char>(head[10]) | (static_cast<unsigned char>(head[11]) << 8);
    for (const long keep : {300L, 3L, 0L}) {
        SCOPED_TRACE("records left " + std::to_string(keep));
        std::filesystem::resize_file(dbf, headerLen + recordLen * static_cast<std::uintmax_t>(keep));
        for (const long rec : {keep + 1, keep + 5, 405L}) EXPECT_EQ(r4eof, reader.go(rec)) << rec;
        if (keep > 0) {
            EXPECT_EQ(0, reader.go(keep));
        }
    }
}

TEST_F(LockTest, DamagedOrForeignIndexAnswers70) {
    Data4 d;
    code.errOpen = 0;
    const std::string good = test::readFile(path("t.cdx"));
    std::string bad = good;
    bad.resize(1024 + 512);
    bad[0] = 0x7F;  // root outside the file
    test::writeFile(path("t.cdx"), bad);
    EXPECT_EQ(r4noOpen, d.open(code, path("t").c_str()));
    std::remove(path("t.cdx").c_str());
    EXPECT_EQ(r4noOpen, d.open(code, path("t").c_str()));  // the header says there is one
    test::writeFile(path("t.cdx"), good);
    EXPECT_EQ(0, d.open(code, path("t").c_str()));
}

TEST_F(LockTest, AnotherProcessSeesAppendsAndIndexChanges) {
    Data4 d;
    ASSERT_EQ(0, d.open(code, path("t").c_str()));
    ASSERT_EQ(0, d.select("NAME"));
    EXPECT_EQ(r4eof, d.seek("CHILD"));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Code4 c;
        c.lockAttempts = WAIT4EVER;
        Data4 e;
        if (e.open(c, path("t").c_str()) != 0) _exit(1);
        for (int i = 0; i < 4; ++i) {
            e.appendStart();
            e.blank();
            Field4(e, "NAME").assign(("child" + std::to_string(i)).c_str());
            if (e.append() != 0) _exit(2);
        }
        e.close();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(9, d.recCount());
    EXPECT_EQ(0, d.seek("CHILD2"));
    EXPECT_EQ(8, d.recNo());
    EXPECT_EQ(8, Field4(d, "ID").getLong());
}

// A writer elsewhere writes its records before the count that covers them
// (and a pack shortens the file before it writes the smaller count), holding
// the writers' byte throughout: an open that finds the length and the count
// apart while that byte is held must not take it for damage. With nobody
// holding it, a length that does not fit the count is damage.
TEST_F(LockTest, LengthAndCountApartAreDamageOnlyWithNoWriterAtWork) {
    const std::string dbf = path("t.dbf");
    const std::string good = test::readFile(dbf);
    const size_t headerLen = static_cast<unsigned char>(good[8]) | (static_cast<unsigned char>(good[9]) << 8);
    const size_t recordLen = static_cast<unsigned char>(good[10]) | (static_cast<unsigned char>(good[11]) << 8);
    ASSERT_EQ(headerLen + 5 * recordLen + 1, good.size());
    struct Case {
        const char* what;
        long records;  // records the file holds; its header counts 5
        bool writerAtWork;
        int want;
    };
    const Case cases[] = {
        {"records past the count, writer at work", 7, true, 0},
        {"records past the count, nobody at work", 7, false, e4data},
        {"count past the records, writer at work", 3, true, 0},
        {"count past the records, nobody at work", 3, false, e4data},
        {"length and count agree, nobody at work", 5, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good.substr(0, headerLen + std::min<size_t>(5, static_cast<size_t>(c.records)) * recordLen);
        for (long r = 5; r < c.records; ++r) bytes += good.substr(headerLen, recordLen);
        test::writeFile(dbf, bytes);
        const int fd = ::open(dbf.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(detail::kIndexByte);
        fl.l_len = 1;
        if (c.writerAtWork) {
            ASSERT_EQ(0, ::fcntl(fd, F_OFD_SETLK, &fl));
        }
        Code4 other;
        Data4 d;
        EXPECT_EQ(c.want, d.open(other, path("t").c_str())) << other.errorText();
        d.close();
        ::close(fd);
    }
    test::writeFile(dbf, good);
}

// 8 threads on their own contexts and a second process append and edit one
// table: every id unique, the count right, no increment lost.
TEST_F(LockTest, ConcurrentThreadsAndProcessLoseNothing) {
    constexpr int kThreads = 8, kAppends = 25, kEdits = 25;
    std::mutex failMutex;
    std::vector<std::string> failText;
    auto fail = [&](const std::string& what, int rc) {
        std::lock_guard<std::mutex> g(failMutex);
        failText.push_back(what + " answered " + std::to_string(rc));
        return false;
    };
    auto worker = [&](unsigned seed) -> bool {
        Code4 c;
        c.lockAttempts = WAIT4EVER;
        Data4 d;
        if (int rc = d.open(c, path("t").c_str()); rc != 0) return fail("open " + c.errorText(), rc);
        Field4 hits(d, "HITS");
        for (int i = 0; i < kAppends + kEdits; ++i) {
            if (i % 2 == 0) {
                if (int rc = d.appendBlank(); rc != 0) return fail("append " + c.errorText(), rc);
            } else {
                const long rec = 1 + static_cast<long>((seed * 7919u + static_cast<unsigned>(i) * 104729u) % 5u);
                if (int rc = d.lock(rec); rc != 0) return fail("lock", rc);
                if (int rc = d.go(rec); rc != 0) return fail("go", rc);
                hits.assignLong(hits.getLong() + 1);
                if (int rc = d.unlock(); rc != 0) return fail("unlock " + c.errorText(), rc);
            }
        }
        if (int rc = d.close(); rc != 0) return fail("close", rc);
        return true;
    };
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(worker(99) ? 0 : 1);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { if (!worker(static_cast<unsigned>(t))) ++failures; });
    for (auto& t : threads) t.join();
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(0, failures.load());
    for (const std::string& f : failText) ADD_FAILURE() << f;
    ASSERT_EQ(0, WEXITSTATUS(status));
    Data4 d;
    ASSERT_EQ(0, d.open(code, path("t").c_str()));
    const long writers = kThreads + 1;
    EXPECT_EQ(5 + writers * kAppends, d.recCount());
    std::set<long> ids;
    long hitsTotal = 0;
    for (int rc = d.top(); rc == 0; rc = d.skip()) {
        ids.insert(Field4(d, "ID").getLong());
        hitsTotal += Field4(d, "HITS").getLong();
    }
    EXPECT_EQ(static_cast<size_t>(d.recCount()), ids.size());
    EXPECT_EQ(writers * kEdits, hitsTotal);
    // the index agrees with the records
    ASSERT_EQ(0, d.select("ID_TAG"));
    long n = 0;
    for (int rc = d.top(); rc == 0; rc = d.skip()) ++n;
    EXPECT_EQ(d.recCount(), n);
}

}  // namespace
}  // namespace xbase

// A writer holding the whole-table lock on a shared table changes index pages
// in place; readers in other processes and contexts take pages without a lock
// and must never act on a page that is being changed: they check the
// page-write sequence around each read, read again when it moved, wait for
// the writer when it keeps moving, and answer from the records when a writer
// stopped halfway.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/xbase/cdx_file.h"
#include "platform/xbase/relate4.h"
#include "platform/xbase/tests/xbase_fixture.h"

namespace xbase {
namespace {

using test::readFile;
using test::XbaseTest;

// The lock byte on the data file a writer of index pages holds for writing.
constexpr off_t kPagesByte = 0x7FFFFFF6;

ino_t inodeOf(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::uint32_t le32At(const std::string& b, size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
    return v;
}

void putLe64At(std::string& b, size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

std::uint64_t le64At(const std::string& b, size_t at) {
    return le32At(b, at) | (std::uint64_t(le32At(b, at + 4)) << 32);
}

// Writes bytes at an offset of a file in place (same file, as a writer does).
void patch(const std::string& path, off_t at, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::pwrite(fd, bytes.data(), bytes.size(), at));
    ::close(fd);
}

// Stable keys "K<i:04>00" lie between the keys the writer adds and removes
// ("K<n:04><1..99>"), so the writer's page changes reach the stable keys' leaves.
std::string stableKey(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "K%04d00", i);
    return b;
}

Field4info keyFields() {
    Field4info fi;
    fi.add("K", 'C', 7);
    fi.add("V", 'I', 4);
    return fi;
}

Tag4info keyTags() {
    Tag4info ti;
    ti.add("K", "K", ".NOT. DELETED()");
    return ti;
}

class SharedPagesTest : public XbaseTest {
protected:
    static constexpr int kStable = 1500;
    void SetUp() override {
        Data4 d;
        code.accessMode = OPEN4DENY_RW;  // built alone: the file holds no change journal
        ASSERT_EQ(0, d.create(code, base().c_str(), keyFields(), &tags)) << code.errorText();
        for (int i = 0; i < kStable; ++i) {
            ASSERT_EQ(0, d.appendStart());
            d.blank();
            Field4(d, "K").assign(stableKey(i).c_str());
            Field4(d, "V").assignLong(i);
            ASSERT_EQ(0, d.append());
        }
        ASSERT_EQ(0, d.close());
        code.accessMode = OPEN4DENY_NONE;
    }
    std::string base() const { return path("shared"); }
    std::string cdx() const { return path("shared.cdx"); }
    // Header offset and root page of tag K.
    void rootOf(std::uint32_t& root) {
        std::vector<CdxTagImage> images;
        CdxInfo info;
        std::string why;
        const std::string image = readFile(cdx());
        ASSERT_EQ(0, cdxParse(image, images, info, why)) << why;
        ASSERT_EQ(1u, images.size());
        root = le32At(image, images[0].headerAt);
    }
    // A reader on the table with tag K selected, and on stable key `at`
    // (its pages read) unless that is negative.
    void openReader(Data4& reader, Code4& c, int at = -1) {
        ASSERT_EQ(0, reader.open(c, base().c_str())) << c.errorText();
        ASSERT_EQ(0, reader.select("K"));
        if (at >= 0) {
            ASSERT_EQ(0, reader.seek(stableKey(at).c_str()));
        }
    }
    // Stands in for a writer of pages in another process at work: it holds
    // the pages byte with the page-write sequence odd (seq + 1) until
    // pagesWriterDone() makes it even (seq + 2) and lets go.
    void pagesWriterStarts(std::uint64_t seq) {
        writerFd_ = ::open(path("shared.dbf").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(writerFd_, 0);
        ASSERT_TRUE(pagesByte(F_WRLCK));
        setPageSeq(seq + 1);
    }
    void pagesWriterDone(std::uint64_t seq) {
        setPageSeq(seq + 2);
        ASSERT_TRUE(pagesByte(F_UNLCK));
        ::close(writerFd_);
        writerFd_ = -1;
    }
    void TearDown() override {
        if (writerFd_ >= 0) ::close(writerFd_);
    }
    Tag4info tags = keyTags();

private:
    bool pagesByte(short type) {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = kPagesByte;
        fl.l_len = 1;
        return ::fcntl(writerFd_, F_OFD_SETLK, &fl) == 0;
    }
    void setPageSeq(std::uint64_t v) {
        std::string b(8, '\0');
        putLe64At(b, 0, v);
        patch(cdx(), 48, b);
    }
    int writerFd_ = -1;
};

// With the table shared and locked, a flush of a few changes writes a few
// pages of the file in place; another context that had read the pages before
// sees the new keys (and not the removed one) afterwards.
TEST_F(SharedPagesTest, TableLockedFlushWritesFewPagesInPlace) {
    Code4 readerCode;
    Data4 reader, writer;
    ASSERT_NO_FATAL_FAILURE(openReader(reader, readerCode, 700));
    ASSERT_EQ(0, writer.open(code, base().c_str()));
    const ino_t inode = inodeOf(cdx());
    const size_t pages = readFile(cdx()).size() / 512;
    ASSERT_EQ(0, writer.lockAll());
    ASSERT_EQ(0, writer.go(701));  // stable 700
    Field4(writer, "K").assign("K070050");
    ASSERT_EQ(0, writer.write());
    ASSERT_EQ(0, writer.appendStart());
    writer.blank();
    Field4(writer, "K").assign("A000001");
    ASSERT_EQ(0, writer.append());
    const std::uint64_t before = cdxPageWrites();
    ASSERT_EQ(0, writer.unlock());
    const std::uint64_t written = cdxPageWrites() - before;
    EXPECT_GE(written, 1u);
    EXPECT_LE(written, 8u);
    EXPECT_LT(written * 4, pages);
    EXPECT_EQ(inode, inodeOf(cdx()));
    CdxInfo info;
    ASSERT_TRUE(cdxReadInfo(cdx(), info));
    EXPECT_FALSE(info.dirty);
    EXPECT_EQ(0u, info.pageSeq & 1);
    EXPECT_GT(info.pageSeq, 0u);

    EXPECT_EQ(r4after, reader.seek(stableKey(700).c_str()));
    EXPECT_EQ(0, reader.seek("K070050"));
    EXPECT_EQ(701, reader.recNo());
    EXPECT_EQ(0, reader.top());
    EXPECT_EQ(kStable + 1, reader.recNo());
    EXPECT_EQ(0, Tag4(reader, "K").seek("A000001"));
    // the file equals a rebuild
    std::vector<CdxTagImage> onDisk;
    std::string why;
    ASSERT_EQ(0, cdxParse(readFile(cdx()), onDisk, info, why)) << why;
    ASSERT_EQ(0, writer.reindex());
    std::vector<CdxTagImage> rebuilt;
    ASSERT_EQ(0, cdxParse(readFile(cdx()), rebuilt, info, why)) << why;
    ASSERT_EQ(1u, onDisk.size());
    ASSERT_EQ(1u, rebuilt.size());
    EXPECT_EQ(rebuilt[0].entries.size(), onDisk[0].entries.size());
    EXPECT_TRUE(std::equal(onDisk[0].entries.begin(), onDisk[0].entries.end(), rebuilt[0].entries.begin(),
                           rebuilt[0].entries.end(),
                           [](const IndexEntry& a, const IndexEntry& b) { return a.key == b.key && a.rec == b.rec; }));
}

// Writers without the table lock leave their key changes in a change journal
// after the pages; a flush under the table lock folds that journal into the
// pages in place with its own changes. A reader that keeps the journal's
// changes beside the pages must drop them once they are in the pages, even in
// the middle of its work (a tag seek does not refresh first).
TEST_F(SharedPagesTest, TableLockedFlushFoldsTheJournalInPlace) {
    Code4 readerCode, lockerCode;
    Data4 reader, plain, locker;
    ASSERT_NO_FATAL_FAILURE(openReader(reader, readerCode, 5));
    ASSERT_EQ(0, plain.open(code, base().c_str()));
    ASSERT_EQ(0, locker.open(lockerCode, base().c_str()));
    const ino_t inode = inodeOf(cdx());
    // a record-locked change: into the journal
    ASSERT_EQ(0, plain.lock(6));
    ASSERT_EQ(0, plain.go(6));
    Field4(plain, "K").assign("X000005");
    ASSERT_EQ(0, plain.unlock());
    CdxInfo info;
    ASSERT_TRUE(cdxReadInfo(cdx(), info));
    ASSERT_LT(info.journalStart, info.journalEnd);
    // the reader takes the journal's changes beside the pages
    ASSERT_EQ(0, reader.seek("X000005"));
    ASSERT_EQ(6, reader.recNo());
    // the table lock's flush puts the key back and folds the journal in
    ASSERT_EQ(0, locker.lockAll());
    ASSERT_EQ(0, locker.go(6));
    Field4(locker, "K").assign(stableKey(5).c_str());
    ASSERT_EQ(0, locker.write());
    const std::uint64_t before = cdxPageWrites();
    ASSERT_EQ(0, locker.unlock());
    EXPECT_GT(cdxPageWrites(), before);
    EXPECT_LE(cdxPageWrites() - before, 6u);
    EXPECT_EQ(inode, inodeOf(cdx()));
    ASSERT_TRUE(cdxReadInfo(cdx(), info));
    EXPECT_EQ(info.journalStart, info.journalEnd);
    EXPECT_FALSE(info.dirty);
    // no refresh before a tag seek: the kept changes must not hide or invent keys
    Tag4 k(reader, "K");
    EXPECT_EQ(0, k.seek(stableKey(5).c_str()));
    EXPECT_NE(0, k.seek("X000005"));
    EXPECT_EQ(0, reader.seek(stableKey(5).c_str()));
    EXPECT_EQ(6, reader.recNo());
    // the file alone gives every key once
    std::vector<CdxTagImage> onDisk;
    std::string why;
    ASSERT_EQ(0, cdxParse(readFile(cdx()), onDisk, info, why)) << why;
    ASSERT_EQ(static_cast<size_t>(kStable), onDisk[0].entries.size());
    for (int i = 0; i < kStable; ++i) {
        ASSERT_EQ(stableKey(i), onDisk[0].entries[static_cast<size_t>(i)].key);
        ASSERT_EQ(static_cast<std::uint32_t>(i + 1), onDisk[0].entries[static_cast<size_t>(i)].rec);
    }
}

// A reader that meets a writer in the middle of changing pages (the sequence
// odd, a page torn) neither answers from the torn page nor reports damage: it
// waits for the writer and answers from the finished pages.
TEST_F(SharedPagesTest, ReaderWaitsOutAWriterInTheMiddle) {
    Code4 readerCode;
    Data4 reader;
    ASSERT_NO_FATAL_FAILURE(openReader(reader, readerCode));  // no page read yet
    std::uint32_t root = 0;
    rootOf(root);
    const std::string image = readFile(cdx());
    const std::string goodRoot = image.substr(root, 512);
    const std::uint64_t seq = le64At(image, 48);
    ASSERT_EQ(0u, seq & 1);

    // The "writer": holds the pages byte, makes the sequence odd, tears the root.
    ASSERT_NO_FATAL_FAILURE(pagesWriterStarts(seq));
    patch(cdx(), root, std::string(512, '\xFF'));

    const std::uint64_t waitsBefore = cdxReadWaits();
    const std::uint64_t retriesBefore = cdxReadRetries();
    std::atomic<int> answer{-1};
    std::atomic<long> rec{0};
    std::thread t([&] {
        answer = reader.seek(stableKey(321).c_str());
        rec = reader.recNo();
    });
    // Once the reader has given up on its tries it waits for the lock.
    while (cdxReadWaits() == waitsBefore && answer.load() == -1) std::this_thread::yield();
    patch(cdx(), root, goodRoot);
    pagesWriterDone(seq);
    t.join();
    EXPECT_EQ(0, answer.load()) << readerCode.errorText();
    EXPECT_EQ(322, rec.load());
    EXPECT_GT(cdxReadRetries(), retriesBefore);
    EXPECT_EQ(0, readerCode.errorCode);
}

// A reader held up between reading the record count and reading the index
// (here: waiting for a writer of pages) may find entries of records another
// writer appended meanwhile, after the count it read: it follows them to
// their records instead of taking them for the end of the table.
TEST_F(SharedPagesTest, ReaderHeldUpFollowsRecordsAppendedMeanwhile) {
    Code4 readerCode;
    Data4 reader, writer;
    ASSERT_NO_FATAL_FAILURE(openReader(reader, readerCode, 700));
    ASSERT_EQ(701, reader.recNo());
    const std::string image = readFile(cdx());
    const std::uint64_t seq = le64At(image, 48);
    // A new generation sends the reader's next move to reload the index;
    // the writer opens on it and so has nothing to reload.
    std::string gen(8, '\0');
    putLe64At(gen, 0, le64At(image, 24) + 1);
    patch(cdx(), 24, gen);
    ASSERT_EQ(0, writer.open(code, base().c_str())) << code.errorText();
    // A writer of pages at work: the reader's reload waits for it.
    ASSERT_NO_FATAL_FAILURE(pagesWriterStarts(seq));

    const std::uint64_t waitsBefore = cdxReadWaits();
    std::atomic<int> answer{-1};
    std::atomic<long> rec{0};
    std::string key;
    std::thread t([&] {
        answer = reader.skip(1);
        rec = reader.recNo();
        key = Field4(reader, "K").str();
    });
    while (cdxReadWaits() == waitsBefore && answer.load() == -1) std::this_thread::yield();
    // Meanwhile a record goes in right after the reader's (its key through
    // the change journal, which the reload reads).
    ASSERT_EQ(0, writer.appendStart());
    writer.blank();
    Field4(writer, "K").assign("K070001");
    ASSERT_EQ(0, writer.append()) << code.errorText();
    ASSERT_EQ(kStable + 1, writer.recNo());
    pagesWriterDone(seq);
    t.join();
    EXPECT_EQ(0, answer.load()) << readerCode.errorText();
    EXPECT_EQ(kStable + 1, rec.load());
    EXPECT_EQ("K070001", key);
    ASSERT_EQ(0, reader.skip(1));
    EXPECT_EQ(702, reader.recNo());
}

// A writer that died between its first page write and the header leaves the
// sequence odd and the file marked: readers answer from the records, and the
// next writer repairs the file.
TEST_F(SharedPagesTest, WriterThatStoppedHalfwayIsAnsweredFromTheRecords) {
    Code4 readerCode;
    Data4 reader, writer;
    ASSERT_NO_FATAL_FAILURE(openReader(reader, readerCode));
    ASSERT_EQ(0, writer.open(code, base().c_str()));  // open before the writer died
    std::uint32_t root = 0;
    rootOf(root);
    const std::uint64_t seq = le64At(readFile(cdx()), 48);
    patch(cdx(), 16, std::string(1, '\1'));  // marked before the first page write
    std::string odd(8, '\0');
    putLe64At(odd, 0, seq + 1);
    patch(cdx(), 48, odd);
    patch(cdx(), root, std::string(512, '\xFF'));

    EXPECT_EQ(0, reader.seek(stableKey(1234).c_str())) << readerCode.errorText();
    EXPECT_EQ(1235, reader.recNo());
    int n = 0;
    for (int rc = reader.top(); rc == 0; rc = reader.skip()) {
        ASSERT_EQ(stableKey(n), Field4(reader, "K").str());
        ++n;
    }
    EXPECT_EQ(kStable, n);

    // The next shared writer finds the mark with the writers' byte held and rebuilds.
    ASSERT_EQ(0, writer.lock(5));
    ASSERT_EQ(0, writer.go(5));
    Field4(writer, "V").assignLong(-5);
    ASSERT_EQ(0, writer.unlock()) << code.errorText();
    CdxInfo info;
    ASSERT_TRUE(cdxReadInfo(cdx(), info));
    EXPECT_FALSE(info.dirty);
    EXPECT_EQ(0u, info.pageSeq & 1);
    ASSERT_EQ(0, writer.close());
    ASSERT_EQ(0, reader.close());
    Data4 fresh;
    ASSERT_EQ(0, fresh.open(code, base().c_str())) << code.errorText();
    ASSERT_EQ(0, fresh.select("K"));
    EXPECT_EQ(0, fresh.seek(stableKey(1234).c_str()));
    EXPECT_EQ(1235, fresh.recNo());
}

// Reads the bytes written to a pipe so far without waiting.
size_t drain(int fd) {
    size_t n = 0;
    char b[256];
    for (;;) {
        struct pollfd p {fd, POLLIN, 0};
        if (::poll(&p, 1, 0) != 1) return n;
        const ssize_t r = ::read(fd, b, sizeof b);
        if (r <= 0) return n;
        n += static_cast<size_t>(r);
    }
}

// One process adds, edits and deletes keys between the stable ones in
// batches under the table lock, each unlock changing pages in place (and
// folding in the journal of its record-locked edits in between); this
// process seeks, walks, queries a key range and follows a relation all the
// while, and every answer about the stable keys must be exact.
TEST_F(SharedPagesTest, ReaderInAnotherProcessAlwaysAnswersRight) {
    // a master table whose rows point at stable keys, for the relation
    Data4 master;
    Field4info mf;
    mf.add("REF", 'C', 7);
    ASSERT_EQ(0, master.create(code, path("master").c_str(), mf));
    for (int i = 0; i < kStable; i += 97) {
        ASSERT_EQ(0, master.appendStart());
        master.blank();
        Field4(master, "REF").assign(stableKey(i).c_str());
        ASSERT_EQ(0, master.append());
    }
    const ino_t inode = inodeOf(cdx());
    int progress[2], stop[2];
    ASSERT_EQ(0, ::pipe(progress));
    ASSERT_EQ(0, ::pipe(stop));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(progress[0]);
        ::close(stop[1]);
        Code4 c;
        c.lockAttempts = WAIT4EVER;
        Data4 w;
        if (w.open(c, base().c_str()) != 0) _exit(2);
        std::mt19937 rng(4711);
        std::vector<long> mine;  // live records this process added
        for (int cycle = 0; cycle < 2000; ++cycle) {
            if (drain(stop[0]) > 0) break;
            if (cycle % 3 == 2 && !mine.empty()) {
                // record-locked edits: their key changes go to the change
                // journal, which the next batch's flush folds into the pages
                for (int e = 0; e < 4; ++e) {
                    const long r = mine[rng() % mine.size()];
                    char key[16];
                    std::snprintf(key, sizeof key, "K%04u%02u", static_cast<unsigned>(rng() % kStable), 1 + static_cast<unsigned>(rng() % 99));
                    if (w.lock(r) != 0 || w.go(r) != 0) _exit(10);
                    Field4(w, "K").assign(key);
                    if (w.unlock() != 0) _exit(11);
                }
                (void)!::write(progress[1], "c", 1);
                continue;
            }
            if (w.lockAll() != 0) _exit(3);
            for (int op = 0; op < 15; ++op) {
                const unsigned what = rng() % 4;
                char key[16];
                std::snprintf(key, sizeof key, "K%04u%02u", static_cast<unsigned>(rng() % kStable), 1 + static_cast<unsigned>(rng() % 99));
                if (what < 2 || mine.empty()) {
                    if (w.appendStart() != 0) _exit(4);
                    w.blank();
                    Field4(w, "K").assign(key);
                    if (w.append() != 0) _exit(5);
                    mine.push_back(w.recNo());
                } else {
                    const size_t k = rng() % mine.size();
                    if (w.go(mine[k]) != 0) _exit(6);
                    if (what == 2) {
                        Field4(w, "K").assign(key);
                    } else {
                        w.deleteRec();
                        mine.erase(mine.begin() + static_cast<long>(k));
                    }
                    if (w.write() != 0) _exit(7);
                }
            }
            if (w.unlock() != 0) _exit(8);
            (void)!::write(progress[1], "c", 1);
        }
        // a last batch under the table lock folds what the journal holds
        if (w.lockAll() != 0 || w.appendStart() != 0) _exit(12);
        w.blank();
        Field4(w, "K").assign("K000001");
        if (w.append() != 0 || w.unlock() != 0) _exit(13);
        if (w.close() != 0) _exit(9);
        _exit(0);
    }
    ::close(progress[1]);
    ::close(stop[0]);

    Code4 rc4;
    Data4 d;
    ASSERT_EQ(0, d.open(rc4, base().c_str()));
    ASSERT_EQ(0, d.select("K"));
    Relate4set range(d);
    ASSERT_EQ(0, range.querySet("K = \"K01\" .AND. .NOT. DELETED()"));
    Relate4set rel(master);
    Relate4 slave = rel.createSlave(d, "REF", Tag4(d, "K"));
    ASSERT_TRUE(slave.isValid());
    std::mt19937 rng(99);
    size_t cycles = 0;
    int rounds = 0;
    auto isStable = [](const std::string& k) { return k.size() == 7 && k.compare(5, 2, "00") == 0; };
    for (; cycles < 40 || rounds < 20; ++rounds) {
        cycles += drain(progress[0]);
        // seeks of stable keys
        for (int s = 0; s < 50; ++s) {
            const int i = static_cast<int>(rng() % kStable);
            ASSERT_EQ(0, d.seek(stableKey(i).c_str())) << "round " << rounds << ": " << rc4.errorText();
            ASSERT_EQ(i + 1, d.recNo());
            ASSERT_EQ(0, Tag4(d, "K").seek(stableKey(i).c_str()));
        }
        // a walk: every stable key, in order, between whatever else is there
        // (the other records may show keys newer than the index's: their
        // records change before the index is written)
        int next = 0;
        for (int rc = d.top(); rc != r4eof; rc = d.skip()) {
            ASSERT_EQ(0, rc) << rc4.errorText();
            const std::string k = Field4(d, "K").str();
            if (!isStable(k)) continue;
            ASSERT_EQ(stableKey(next), k) << "round " << rounds;
            ASSERT_EQ(next + 1, d.recNo());
            ++next;
        }
        ASSERT_EQ(kStable, next) << "round " << rounds;
        // backwards from a stable key
        ASSERT_EQ(0, d.seek(stableKey(900).c_str()));
        for (int back = 899; back >= 890;) {
            ASSERT_EQ(0, d.skip(-1));
            const std::string k = Field4(d, "K").str();
            if (isStable(k)) {
                ASSERT_EQ(stableKey(back--), k);
            }
        }
        // the key range of the query
        std::vector<std::string> inRange;
        for (int rc = range.top(); rc == 0; rc = range.skip()) {
            const std::string k = Field4(d, "K").str();
            if (isStable(k)) inRange.push_back(k);
        }
        ASSERT_EQ(100u, inRange.size()) << "round " << rounds << " plan " << range.plan();
        for (int i = 0; i < 100; ++i) ASSERT_EQ(stableKey(100 + i), inRange[static_cast<size_t>(i)]);
        // the relation
        int rows = 0;
        for (int rc = rel.top(); rc == 0; rc = rel.skip(), ++rows)
            ASSERT_EQ(Field4(master, "REF").str(), Field4(d, "K").str()) << "round " << rounds;
        ASSERT_EQ((kStable + 96) / 97, rows);
    }
    (void)!::write(stop[1], "s", 1);
    int status = 0;
    waitpid(pid, &status, 0);
    ::close(progress[0]);
    ::close(stop[1]);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(0, WEXITSTATUS(status));
    // the batches were written into the pages, never by replacing the file
    EXPECT_EQ(inode, inodeOf(cdx()));
    rel.free();
    range.free();
    // and the pages hold what a rebuild gives
    ASSERT_EQ(0, d.close());
    CdxInfo info;
    std::string why;
    std::vector<CdxTagImage> onDisk, rebuilt;
    ASSERT_EQ(0, cdxParse(readFile(cdx()), onDisk, info, why)) << why;
    EXPECT_FALSE(info.dirty);
    ASSERT_EQ(info.journalStart, info.journalEnd);
    code.accessMode = OPEN4DENY_RW;
    ASSERT_EQ(0, d.open(code, base().c_str()));
    ASSERT_EQ(0, d.reindex());
    ASSERT_EQ(0, d.close());
    ASSERT_EQ(0, cdxParse(readFile(cdx()), rebuilt, info, why)) << why;
    ASSERT_EQ(rebuilt.size(), onDisk.size());
    ASSERT_EQ(rebuilt[0].entries.size(), onDisk[0].entries.size());
    for (size_t i = 0; i < onDisk[0].entries.size(); ++i) {
        ASSERT_EQ(rebuilt[0].entries[i].key, onDisk[0].entries[i].key);
        ASSERT_EQ(rebuilt[0].entries[i].rec, onDisk[0].entries[i].rec);
    }
}

}  // namespace
}  // namespace xbase

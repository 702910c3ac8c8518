// A child doing a mixed workload is killed at random; after each kill the
// table is reopened through the repair path (header repair for -200, index
// rebuild for 70) and checked: consistent header, every tag equal to a rebuild,
// every memo readable, every operation that had answered success present.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <filesystem>

#include "platform/xbase/file4.h"
#include "platform/xbase/tests/xbase_fixture.h"

namespace xbase {
namespace {

Tag4info killTags() {
    Tag4info ti;
    ti.add("ID_TAG", "ID", nullptr, r4unique);
    ti.add("ID_ND_TAG", "ID", ".NOT. DELETED()", r4unique);
    ti.add("NAME", "UPPER(NAME)");
    ti.add("VAL", "VAL");
    return ti;
}

std::string memoFor(const std::string& name, long val) {
    return name + "/" + std::to_string(val) + "/" + std::string(static_cast<size_t>(val % 700), 'm');
}

// exclusive: the child opens the table alone and flushes often, so the index
// pages are changed in place when the kill lands.
[[noreturn]] void childWorkload(const std::string& table, const std::string& journal, unsigned seed, bool exclusive) {
    Code4 c;
    c.lockAttempts = WAIT4EVER;
    c.errOpen = 0;
    if (exclusive) c.accessMode = OPEN4DENY_RW;
    Data4 d;
    if (d.open(c, table.c_str()) != 0) _exit(3);
    const int j = ::open(journal.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    std::mt19937 rng(seed);
    auto log = [&](const std::string& line) { (void)!::write(j, (line + "\n").data(), line.size() + 1); };
    Field4 name(d, "NAME"), val(d, "VAL");
    Field4memo memo(d, "NOTE");
    for (long seq = static_cast<long>(seed) * 1000000L;; ++seq) {  // grows across children
        if (exclusive && rng() % 4 == 0 && d.flush() != 0) _exit(4);
        const unsigned op = rng() % 10;
        const long n = d.recCount();
        if (op < 5 || n == 0) {
            const std::string nm = "s" + std::to_string(seed) + "n" + std::to_string(seq);
            d.appendStart();
            d.blank();
            name.assign(nm.c_str());
            val.assignLong(seq);
            memo.assign(memoFor(nm, seq).c_str());
            if (d.append() == 0) log("A " + nm + " " + std::to_string(seq));
        } else if (op < 8) {
            const long r = 1 + static_cast<long>(rng() % static_cast<unsigned long>(n));
            if (d.lock(r) != 0 || d.go(r) != 0) continue;
            std::string nm = name.str();
            nm.erase(nm.find_last_not_of(' ') + 1);
            val.assignLong(seq);
            memo.assign(memoFor(nm, seq).c_str());
            // alone on the table, locks are no-ops and the unlock does not write
            if (exclusive && d.write() != 0) continue;
            if (d.unlock() == 0) log("E " + nm + " " + std::to_string(seq));
        } else if (op < 9) {
            // a batch inside a whole-table lock: changes of the index kept back until the unlock
            if (d.lockAll() != 0) continue;
            bool ok = true;
            std::vector<std::string> names;
            for (int k = 0; k < 5 && ok; ++k) {
                const std::string nm = "s" + std::to_string(seed) + "b" + std::to_string(seq) + "_" + std::to_string(k);
                d.appendStart();
                d.blank();
                name.assign(nm.c_str());
                val.assignLong(seq);
                memo.assign(memoFor(nm, seq).c_str());
                ok = d.append() == 0;
                names.push_back(nm);
            }
            if (d.unlock() == 0 && ok)
                for (auto& nm : names) log("A " + nm + " " + std::to_string(seq));
        } else {
            const long r = 1 + static_cast<long>(rng() % static_cast<unsigned long>(n));
            if (d.lock(r) != 0 || d.go(r) != 0) continue;
            std::string nm = name.str();
            nm.erase(nm.find_last_not_of(' ') + 1);
            d.deleteRec();
            if (exclusive && d.write() != 0) continue;
            if (d.unlock() == 0) log("D " + nm + " 0");
        }
    }
}

// The catalog's repair sequence for one table.
int openWithRepair(Code4& code, Data4& d, const std::string& table, const Tag4info& tags, std::string& what) {
    code.errOpen = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        code.errorSet(0);
        const int rc = d.open(code, table.c_str());
        if (rc == 0) return 0;
        if (rc == e4data) {
            what += "header ";
            File4 f;
            if (f.open(code, (table + ".dbf").c_str()) != 0) return rc;
            unsigned char h[32];
            if (f.read(0, h, 32) != 32) return rc;
            const std::int64_t L = f.len();
            const std::uint32_t H = h[8] | (h[9] << 8), R = h[10] | (h[11] << 8);
            const std::uint32_t C = static_cast<std::uint32_t>((L - H) / R);
            h[4] = static_cast<unsigned char>(C);
            h[5] = static_cast<unsigned char>(C >> 8);
            h[6] = static_cast<unsigned char>(C >> 16);
            h[7] = static_cast<unsigned char>(C >> 24);
            f.write(0, h, 32);
            f.setLen(static_cast<std::int64_t>(R) * C + H);
            f.close();
        } else if (rc == r4noOpen) {
            what += "index ";
            code.autoOpen = 0;
            const int o = d.open(code, table.c_str());
            code.autoOpen = 1;
            if (o != 0) return o;
            code.safety = 0;
            const int ic = d.indexCreate(tags);
            d.close();
            if (ic != 0) return ic;
        } else {
            return rc;
        }
    }
    return -1;
}

void killRepairAndCheck(bool exclusive, int defaultIterations) {
    test::TempDir dir;
    const std::string table = dir.file("kill");
    const std::string journal = dir.file("journal.txt");
    const Tag4info tags = killTags();
    {
        Code4 code;
        Field4info fi;
        fi.add("NAME", 'C', 24);
        fi.add("VAL", 'I', 4);
        fi.add("NOTE", 'M', 4);
        fi.add("ID", 'B', 8, 0, r4autoIncrement);
        fi.add("TS", '7', 8, 0, r4autoTimestamp);
        Data4 d;
        ASSERT_EQ(0, d.create(code, table.c_str(), fi, &tags));
    }
    const int iterations = std::getenv("XBASE_KILL_ITERATIONS") ? std::atoi(std::getenv("XBASE_KILL_ITERATIONS")) : defaultIterations;
    std::mt19937 rng(2024);
    std::map<std::string, int> repairs;
    for (int it = 0; it < iterations; ++it) {
        SCOPED_TRACE("iteration " + std::to_string(it));
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) childWorkload(table, journal, static_cast<unsigned>(it + 1), exclusive);
        usleep(static_cast<useconds_t>(2000 + rng() % 25000));  // where the kill lands, not an ordering
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own: " << WEXITSTATUS(status);

        Code4 code;
        Data4 d;
        std::string what;
        ASSERT_EQ(0, openWithRepair(code, d, table, tags, what)) << code.errorText();
        repairs[what.empty() ? "none" : what]++;
        // no temporary of a whole-index rewrite the kill cut short is left
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            ASSERT_NE(0u, e.path().filename().string().rfind(".kill.cdx.tmp", 0)) << e.path() << " was left behind";
        // header consistent with the file
        const long n = d.recCount();
        const auto size = std::filesystem::file_size(table + ".dbf");
        const auto expected = static_cast<std::uintmax_t>(32 + 32 * 5 + 1 + 263) + static_cast<std::uintmax_t>(n) * (1 + 24 + 4 + 4 + 8 + 8);
        ASSERT_TRUE(size == expected || size == expected + 1) << size << " vs " << expected;
        // every record: memo readable and matching its values
        std::map<std::string, std::pair<long, bool>> byName;  // name -> (val, deleted)
        for (int rc = d.top(); rc == 0; rc = d.skip()) {
            std::string nm = Field4(d, "NAME").str();
            nm.erase(nm.find_last_not_of(' ') + 1);
            const long v = Field4(d, "VAL").getLong();
            code.errorSet(0);
            const std::string m = Field4memo(d, "NOTE").str();
            ASSERT_EQ(0, code.errorCode) << "memo of record " << d.recNo();
            ASSERT_EQ(memoFor(nm, v), m) << "record " << d.recNo();
            byName[nm] = {v, d.deleted() != 0};
        }
        // every tag equals a rebuild
        std::vector<std::vector<long>> walks;
        for (int t = 0; t < d.numTags(); ++t) {
            d.select(d.tag(t));
            std::vector<long> w;
            for (int rc = d.top(); rc == 0; rc = d.skip()) w.push_back(d.recNo());
            walks.push_back(w);
        }
        d.close();
        code.accessMode = OPEN4DENY_RW;
        ASSERT_EQ(0, d.open(code, table.c_str()));
        ASSERT_EQ(0, d.reindex());
        for (int t = 0; t < d.numTags(); ++t) {
            d.select(d.tag(t));
            std::vector<long> w;
            for (int rc = d.top(); rc == 0; rc = d.skip()) w.push_back(d.recNo());
            ASSERT_EQ(walks[static_cast<size_t>(t)], w) << "tag " << d.tag(t).alias();
        }
        d.close();
        // every operation that had answered success is there
        std::ifstream in(journal);
        std::string op, nm;
        long v;
        std::map<std::string, long> lastVal;
        std::set<std::string> deletedNames;
        while (in >> op >> nm >> v) {
            if (op == "D") deletedNames.insert(nm);
            else lastVal[nm] = std::max(lastVal[nm], v);
        }
        for (auto& [name, val] : lastVal) {
            auto f = byName.find(name);
            ASSERT_NE(byName.end(), f) << name << " is missing";
            ASSERT_GE(f->second.first, val) << name << " lost an edit";
        }
        for (auto& name : deletedNames) {
            auto f = byName.find(name);
            ASSERT_NE(byName.end(), f);
            ASSERT_TRUE(f->second.second) << name << " lost its deletion";
        }
    }
    for (auto& [k, v] : repairs) std::printf("repairs %s: %d\n", k.c_str(), v);
}

TEST(KillTest, EveryKillIsRepairedWithNothingLost) { killRepairAndCheck(false, 200); }

// The same with a writer that has the table alone and flushes often: a kill
// in the middle of changing pages in place leaves the index marked, and the
// repair rebuilds it.
TEST(KillTest, KillDuringInPlaceIndexWritesIsRepaired) { killRepairAndCheck(true, 100); }

// A pack killed part-way is finished by the next open: every live record
// once, no deleted record, the index rebuilt through the repair path.
TEST(KillTest, InterruptedPackIsFinishedByTheNextOpen) {
    const Tag4info tags = [] {
        Tag4info t;
        t.add("VAL", "VAL", nullptr, r4unique);
        return t;
    }();
    std::mt19937 rng(77);
    std::map<std::string, int> outcomes;
    for (int it = 0; it < 30; ++it) {
        SCOPED_TRACE("iteration " + std::to_string(it));
        test::TempDir dir;
        const std::string table = dir.file("pk");
        std::set<long> live;
        {
            Code4 code;
            Field4info fi;
            fi.add("VAL", 'I', 4);
            fi.add("PAD", 'C', 200);
            Data4 d;
            code.accessMode = OPEN4DENY_RW;
            ASSERT_EQ(0, d.create(code, table.c_str(), fi, &tags));
            for (long v = 1; v <= 20000; ++v) {
                d.appendStart();
                Field4(d, "VAL").assignLong(v);
                Field4(d, "PAD").assign("pad");
                if (v % 3 == 0 || v < 50) {
                    d.deleteRec();  // on the record being appended
                } else {
                    live.insert(v);
                }
                ASSERT_EQ(0, d.append());
            }
        }
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Code4 c;
            Data4 d;
            if (d.open(c, table.c_str()) != 0) _exit(1);
            d.pack();
            d.close();
            _exit(0);
        }
        usleep(static_cast<useconds_t>(rng() % 60000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        Code4 code;
        Data4 d;
        std::string what;
        ASSERT_EQ(0, openWithRepair(code, d, table, tags, what)) << code.errorText();
        std::multiset<long> seen;
        long deleted = 0;
        for (int rc = d.top(); rc == 0; rc = d.skip()) {
            if (d.deleted()) ++deleted;
            else seen.insert(Field4(d, "VAL").getLong());
        }
        EXPECT_EQ(std::multiset<long>(live.begin(), live.end()), seen);
        if (WIFEXITED(status)) {
            EXPECT_EQ(0, deleted);  // the pack ran to its end
        }
        outcomes[WIFEXITED(status) ? "finished" : what.empty() ? "killed, nothing to repair" : "killed, repaired: " + what]++;
        ASSERT_EQ(0, d.select("VAL"));
        EXPECT_EQ(0, d.seek(20000.0));
    }
    for (auto& [k, v] : outcomes) std::printf("pack %s: %d\n", k.c_str(), v);
}

}  // namespace
}  // namespace xbase

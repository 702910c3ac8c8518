// Making the index file again from the records: each tag's keys computed in
// passes over the records (as many tags a pass as fit a memory budget), laid
// end to end, sorted (tags of a pass side by side on several threads) and
// written bottom-up into a new file that replaces the old one. Nothing of the
// tags stays in memory: they are read from the new file's pages like any
// other opened index.
#include "platform/xbase/data4.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "platform/xbase/cdx_build.h"
#include "platform/xbase/cdx_file.h"
#include "platform/xbase/data4_internal.h"
#include "platform/xbase/positioned_io.h"

namespace xbase {

using namespace detail;

namespace {

// Memory the keys of one pass may take (keys, records and order) unless the
// context says otherwise.
constexpr std::uint64_t kPassBudget = 512ull << 20;

// A key's first eight bytes as a number that orders as the bytes do.
std::uint64_t keyPrefix(const char* key, size_t klen) {
    std::uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v = (v << 8) | (i < klen ? static_cast<unsigned char>(key[i]) : 0u);
    return v;
}

// Sorts the tag's entries by (key, record) into `order`. Entries were made in
// record order, so among equal keys the earlier entry has the lower record.
void sortKeys(CdxTagKeys& t) {
    struct Item {
        std::uint64_t prefix;
        std::uint32_t at;
    };
    const size_t klen = static_cast<size_t>(t.keyLen);
    const size_t n = t.recs.size();
    std::vector<Item> items(n);
    for (size_t i = 0; i < n; ++i) items[i] = {keyPrefix(t.keys.data() + i * klen, klen), static_cast<std::uint32_t>(i)};
    const char* keys = t.keys.data();
    if (klen <= 8) {
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            return a.prefix != b.prefix ? a.prefix < b.prefix : a.at < b.at;
        });
    } else {
        std::sort(items.begin(), items.end(), [keys, klen](const Item& a, const Item& b) {
            if (a.prefix != b.prefix) return a.prefix < b.prefix;
            const int c = std::memcmp(keys + a.at * klen + 8, keys + b.at * klen + 8, klen - 8);
            return c != 0 ? c < 0 : a.at < b.at;
        });
    }
    t.order.resize(n);
    for (size_t i = 0; i < n; ++i) t.order[i] = items[i].at;
}

// Keeps the first entry of each key (r4uniqueContinue); answers false when
// two share a key and the tag refuses that (r4unique).
bool applyUnique(CdxTagKeys& t) {
    if (!t.unique || t.order.empty()) return true;
    const size_t klen = static_cast<size_t>(t.keyLen);
    auto key = [&](std::uint32_t i) { return t.keys.data() + static_cast<size_t>(i) * klen; };
    size_t out = 1;
    for (size_t i = 1; i < t.order.size(); ++i) {
        if (std::memcmp(key(t.order[i]), key(t.order[out - 1]), klen) == 0) {
            if (t.unique == r4unique) return false;
            continue;
        }
        t.order[out++] = t.order[i];
    }
    t.order.resize(out);
    return true;
}

}  // namespace

int Data4::writeIndexFromRecords(const std::vector<TagData*>& tags) {
    for (TagData* t : tags)
        if (int rc = tagParsed(*t); rc != 0) return rc;
    if (int rc = settleRecords(); rc != 0) return rc;  // the records are read from the table file
    unsavedComplete_ = false;
    const std::uint64_t n = static_cast<std::uint64_t>(std::max(0L, recCount_));
    // Passes: tags in order, as many as fit the budget (at least one each).
    const std::uint64_t budget = code_->memSizeSortPool > 0 ? static_cast<std::uint64_t>(code_->memSizeSortPool) : kPassBudget;
    std::vector<std::vector<TagData*>> passes;
    std::uint64_t used = 0;
    for (TagData* t : tags) {
        const std::uint64_t need = (static_cast<std::uint64_t>(t->keyLen) + 8) * n;
        if (passes.empty() || used + need > budget) {
            passes.emplace_back();
            used = 0;
        }
        passes.back().push_back(t);
        used += need;
    }
    std::vector<std::string> names;
    for (const TagData* t : tags) names.push_back(t->name);
    CdxFileWriter out;
    if (out.begin(cdxPath_, names) != 0) return err(e4write, "cannot write the index file");
    const std::string saved = rec_;
    struct Restore { Data4& d; const std::string& rec; ~Restore() { d.rec_ = rec; } } restore{*this, saved};
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::string buf(static_cast<size_t>(recordLen_) * 256, '\0');
    for (const std::vector<TagData*>& pass : passes) {
        std::vector<CdxTagKeys> keys(pass.size());
        for (size_t i = 0; i < pass.size(); ++i) {
            const TagData& t = *pass[i];
            CdxTagKeys& k = keys[i];
            static_cast<CdxTagDescription&>(k) = fileDescription(t);
            k.keys.resize(static_cast<size_t>(n) * static_cast<size_t>(t.keyLen));
            k.recs.reserve(static_cast<size_t>(n));
        }
        for (std::uint64_t r = 1; r <= n; r += 256) {
            const std::uint64_t count = std::min<std::uint64_t>(256, n - r + 1);
            if (!io::preadAll(fd_, buf.data(), static_cast<size_t>(count) * static_cast<size_t>(recordLen_),
                              headerLen_ + static_cast<off_t>(r - 1) * recordLen_))
                return err(e4read, "cannot read the records");
            for (std::uint64_t j = 0; j < count; ++j) {
                std::memcpy(rec_.data(), buf.data() + j * static_cast<std::uint64_t>(recordLen_), static_cast<size_t>(recordLen_));
                for (size_t i = 0; i < pass.size(); ++i) {
                    TagData& t = *pass[i];
                    CdxTagKeys& k = keys[i];
                    if (t.filter.isValid() && !t.filter.isTrue()) continue;
                    const size_t klen = static_cast<size_t>(t.keyLen);
                    char* at = k.keys.data() + k.recs.size() * klen;
                    if (!t.expr.keyInto(at)) {
                        const std::string key = t.expr.key();
                        std::memcpy(at, key.data(), std::min(klen, key.size()));
                    }
                    k.recs.push_back(static_cast<std::uint32_t>(r + j));
                }
            }
        }
        // Sorted side by side, then written in order.
        std::atomic<size_t> next{0};
        std::atomic<bool> duplicate{false};
        std::vector<int> refused(keys.size(), 0);
        auto work = [&] {
            for (size_t i; (i = next.fetch_add(1)) < keys.size();) {
                keys[i].keys.resize(keys[i].recs.size() * static_cast<size_t>(keys[i].keyLen));
                sortKeys(keys[i]);
                if (!applyUnique(keys[i])) {
                    refused[i] = 1;
                    duplicate = true;
                }
            }
        };
        std::vector<std::thread> pool;
        for (unsigned w = 1; w < std::min<unsigned>(threads, static_cast<unsigned>(keys.size())); ++w) pool.emplace_back(work);
        work();
        for (std::thread& th : pool) th.join();
        if (duplicate) {
            for (size_t i = 0; i < keys.size(); ++i)
                if (refused[i]) code_->error(e4unique, "tag " + keys[i].name + ": two records share a unique key (" + dbfPath_ + ")");
            return r4unique;
        }
        for (CdxTagKeys& k : keys) {
            if (out.add(k) != 0) return err(e4write, "cannot write the index file");
            CdxTagKeys().keys.swap(k.keys);
            std::vector<std::uint32_t>().swap(k.recs);
            std::vector<std::uint32_t>().swap(k.order);
        }
    }
    // Readers in other processes hold the file being replaced: its dirty mark
    // is how they learn to look at the path again.
    if (!indexDirtyOnDisk_ && fileExists(cdxPath_)) cdxSetDirty(cdxPath_, true, false);
    if (int rc = syncData(); rc != 0) return rc;  // before an index that claims to match them
    CdxInfo onDisk;
    const std::uint64_t gen = std::max(cdxGen_, cdxReadInfo(cdxPath_, onDisk) ? onDisk.generation : 0) + 1;
    if (out.finish(static_cast<std::uint32_t>(recCount_), gen) != 0) return err(e4write, "cannot write the index file");
    // The tags now come from the new file's pages.
    for (TagData* t : tags) {
        t->cursorSet = false;
        t->entries.clear();
        t->added.clear();
        t->removed.clear();
        t->unsaved.clear();
    }
    unsavedCount_ = 0;
    indexDirtyOnDisk_ = false;
    if (int rc = loadIndex(); rc != 0) return rc;
    if (!(headerBytes_[28] & 0x01)) {
        headerBytes_[28] |= 0x01;
        writeData(headerBytes_ + 28, 1, 28);
    }
    return 0;
}

}  // namespace xbase

#include "platform/xbase/cdx_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "platform/system/fs.h"
#include "platform/xbase/cdx_layout.h"
#include "platform/xbase/mapped_file.h"

namespace xbase {

using namespace cdx;

namespace {

constexpr size_t kInfoBytes = 56;  // the directory header's bytes up to the page-write sequence

std::atomic<std::uint64_t> gPageReads{0};

// Pages come from a whole image in memory or from an open file, read on demand
// through a small read-ahead window (the pages of one tag lie mostly together).
struct PageSource {
    const std::string* image = nullptr;
    int fd = -1;
    std::uint64_t limit = 0;  // end of the pages
    // The window's bytes are read straight into place, never cleared first.
    std::unique_ptr<char[]> buffer;
    size_t capacity = 0;
    std::string_view window;
    std::uint64_t windowAt = 0;

    // Reads [at, at + want) into the window (short at the end of the file).
    void prefetch(std::uint64_t at, std::uint64_t want) {
        if (image) return;
        windowAt = at;
        if (capacity < want) {
            buffer.reset(new char[static_cast<size_t>(want)]);
            capacity = static_cast<size_t>(want);
        }
        size_t got = 0;
        while (got < want) {
            const ssize_t r = ::pread(fd, buffer.get() + got, static_cast<size_t>(want) - got, static_cast<off_t>(windowAt + got));
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
        window = std::string_view(buffer.get(), got);
    }
    // Grows the window to reach `end`, reading only what it lacks.
    void extendTo(std::uint64_t end) {
        if (image || window.empty() || end <= windowAt + window.size()) return;
        const size_t have = window.size(), want = static_cast<size_t>(end - windowAt);
        if (capacity < want) {
            std::unique_ptr<char[]> grown(new char[want]);
            std::memcpy(grown.get(), buffer.get(), have);
            buffer = std::move(grown);
            capacity = want;
        }
        size_t got = have;
        while (got < want) {
            const ssize_t r = ::pread(fd, buffer.get() + got, want - got, static_cast<off_t>(windowAt + got));
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
        window = std::string_view(buffer.get(), got);
    }
    bool inWindow(std::uint64_t at, size_t len) const {
        return image || (!window.empty() && at >= windowAt && at + len <= windowAt + window.size());
    }
    // Bytes read at once, past the window (tag headers lie apart from each
    // other), unless the window holds them.
    bool readDirect(std::uint64_t at, size_t len, char* out) {
        if (at + len > limit) return false;
        if (image) {
            std::memcpy(out, image->data() + at, len);
            return true;
        }
        if (inWindow(at, len)) {
            std::memcpy(out, window.data() + (at - windowAt), len);
            return true;
        }
        size_t got = 0;
        while (got < len) {
            const ssize_t r = ::pread(fd, out + got, len - got, static_cast<off_t>(at + got));
            if (r <= 0) return false;
            got += static_cast<size_t>(r);
        }
        return true;
    }
    bool read(std::uint64_t at, size_t len, char* out) {
        if (at + len > limit) return false;
        if (image) {
            std::memcpy(out, image->data() + at, len);
            return true;
        }
        if (window.empty() || at < windowAt || at + len > windowAt + window.size()) {
            constexpr std::uint64_t kWindow = 64 * 1024;
            const std::uint64_t from = at - at % kPage;
            prefetch(from, std::min<std::uint64_t>(kWindow, limit - from));
            if (at + len > windowAt + window.size()) { window = {}; return false; }
        }
        std::memcpy(out, window.data() + (at - windowAt), len);
        return true;
    }
};

bool failWith(std::string& why, const std::string& m) {
    if (why.empty()) why = m;
    return false;
}

// Decodes a compressed leaf page into its keys laid end to end (klen bytes
// each) and their records, checking their order; `before` is the key before
// the page's first entry (blanks when none).
bool decodeLeafFlat(const char* pg, size_t klen, char pad, std::string& keys, std::vector<std::uint32_t>& recs,
                    std::string& why, const char* before = nullptr) {
    auto u16 = [pg](size_t at) { return unsigned(static_cast<unsigned char>(pg[at])) | (unsigned(static_cast<unsigned char>(pg[at + 1])) << 8); };
    const unsigned count = u16(2);
    const int recBits = static_cast<unsigned char>(pg[20]);
    const int dupBits = static_cast<unsigned char>(pg[21]);
    const int trailBits = static_cast<unsigned char>(pg[22]);
    const int nbytes = static_cast<unsigned char>(pg[23]);
    if (nbytes < 1 || nbytes > 8 || recBits + dupBits + trailBits > nbytes * 8 || recBits > 32 || dupBits > 16 || trailBits > 16)
        return failWith(why, "bad leaf bit layout");
    if (count > kPage) return failWith(why, "leaf entries overrun");
    keys.resize(static_cast<size_t>(count) * klen);
    recs.resize(count);
    const std::string blank(klen, pad);
    const char* prev = before ? before : blank.data();
    size_t info = 24, dataEnd = kPage;
    for (unsigned k = 0; k < count; ++k) {
        if (info + static_cast<size_t>(nbytes) > dataEnd) return failWith(why, "leaf entries overrun");
        std::uint64_t v = 0;
        for (int j = nbytes - 1; j >= 0; --j) v = (v << 8) | static_cast<unsigned char>(pg[info + static_cast<size_t>(j)]);
        info += static_cast<size_t>(nbytes);
        const std::uint32_t rec = static_cast<std::uint32_t>(v & ((recBits >= 32) ? 0xFFFFFFFFULL : ((1ULL << recBits) - 1)));
        const size_t dup = static_cast<size_t>((v >> recBits) & ((1ULL << dupBits) - 1));
        const size_t trail = static_cast<size_t>((v >> (recBits + dupBits)) & ((1ULL << trailBits) - 1));
        if (dup + trail > klen) return failWith(why, "bad leaf counts");
        const size_t stored = klen - dup - trail;
        if (dataEnd < info + stored) return failWith(why, "leaf key data overruns");
        dataEnd -= stored;
        char* key = keys.data() + static_cast<size_t>(k) * klen;
        std::memcpy(key, prev, dup);
        std::memcpy(key + dup, pg + dataEnd, stored);
        std::memset(key + dup + stored, pad, trail);
        if (k > 0) {
            // The first dup bytes are the previous key's own: the order shows in the rest.
            const int c = std::memcmp(prev + dup, key + dup, klen - dup);
            if (c > 0 || (c == 0 && recs[k - 1] >= rec)) return failWith(why, "leaf keys out of order");
        }
        recs[k] = rec;
        prev = key;
    }
    return true;
}

// Decodes one compressed leaf page, appending to `out` (which must stay in
// order); `prev` is the key before the page's first entry, and becomes its last.
bool decodeLeaf(const std::string& pg, size_t klen, char pad, std::string& prev, std::vector<IndexEntry>& out,
                std::string& why) {
    std::string keys;
    std::vector<std::uint32_t> recs;
    if (!decodeLeafFlat(pg.data(), klen, pad, keys, recs, why, prev.size() == klen ? prev.data() : nullptr)) return false;
    if (out.empty()) out.reserve(recs.size());
    for (size_t k = 0; k < recs.size(); ++k) {
        IndexEntry e{keys.substr(k * klen, klen), recs[k]};
        if (!out.empty() && !(out.back() < e)) return failWith(why, "leaf keys out of order");
        out.push_back(std::move(e));
    }
    if (!recs.empty()) prev.assign(keys, (recs.size() - 1) * klen, klen);
    return true;
}

struct Reader {
    PageSource& src;
    std::string why;
    std::string pg = std::string(kPage, '\0');
    bool fail(const std::string& m) { if (why.empty()) why = m; return false; }

    bool valid(std::uint32_t at) const { return at % kPage == 0 && at >= 1024 && at + kPage <= src.limit; }
    bool load(std::uint32_t at) {
        if (!valid(at) || !src.read(at, kPage, pg.data())) return false;
        gPageReads.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    // Key length and pad of the index whose header is at `hdr`.
    bool readHeader(std::uint32_t hdr, std::string& head) {
        head.assign(1024, '\0');
        if (hdr % kPage != 0 || hdr + 1024 > src.limit || !src.readDirect(hdr, 1024, head.data()))
            return fail("tag header outside the file");
        return true;
    }

    bool readIndex(std::uint32_t hdr, int& keyLen, std::vector<IndexEntry>& out, const std::string* knownHead = nullptr) {
        std::string head;
        if (knownHead) head = *knownHead;
        else if (!readHeader(hdr, head)) return false;
        keyLen = static_cast<int>(le16(head, 12));
        if (keyLen < 1 || keyLen > 240) return fail("bad key length");
        const size_t klen = static_cast<size_t>(keyLen);
        const char pad = head[19] == 'B' ? '\0' : ' ';
        std::uint32_t at = le32(head, 0);
        const size_t maxPages = static_cast<size_t>(src.limit / kPage + 1);
        size_t visited = 0;
        // descend along first children
        for (;;) {
            if (!load(at)) return fail("page pointer outside the file");
            if (++visited > maxPages) return fail("page loop");
            const unsigned attr = le16(pg, 0);
            if (attr & 2) break;
            if (le16(pg, 2) == 0) return fail("empty interior page");
            if (12 + klen + 8 > kPage) return fail("bad key length");
            at = be32(pg, 12 + klen + 4);
        }
        std::string prev(klen, pad);
        visited = 0;
        for (;;) {
            if (++visited > maxPages) return fail("leaf loop");
            if (!(le16(pg, 0) & 2)) return fail("leaf chain reaches an interior page");
            if (!decodeLeaf(pg, klen, pad, prev, out, why)) return false;
            at = le32(pg, 8);
            if (at == kNone) break;
            if (!load(at)) return fail("leaf pointer outside the file");
        }
        return true;
    }
};

// Reads the engine bytes from the first kInfoBytes bytes of the file.
void readInfoBytes(const char* h, CdxInfo& info) {
    auto u32 = [h](size_t at) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(h + at);
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
    };
    info.ours = std::memcmp(h + 17, "TXI", 3) == 0;
    info.dirty = info.ours && h[16] != 0;
    info.recCount = info.ours ? u32(20) : 0;
    info.generation = info.ours ? (u32(24) | (std::uint64_t(u32(28)) << 32)) : 0;
    info.journalStart = info.ours ? u32(32) : 0;
    info.journalEnd = info.ours ? u32(40) : 0;
    info.pageSeq = info.ours ? (u32(48) | (std::uint64_t(u32(52)) << 32)) : 0;
}
void readInfoBytes(const std::string& h, CdxInfo& info) { readInfoBytes(h.data(), info); }

// The tag directory and each tag's header; the tags' pages stay unread.
// An open file's length is taken after its header is read: a writer appends
// to the change journal before it moves the journal's end, so the length
// then covers the end the header gives.
int readDirectory(PageSource& src, std::uint64_t fileSize, std::vector<CdxTagImage>& tags, CdxInfo& info,
                  std::string& why) {
    tags.clear();
    constexpr std::uint64_t kHead = 16384;
    std::string h(kInfoBytes, '\0');
    src.limit = src.image ? fileSize : kHead;
    // The head of the file in one read: the header, the directory and, in a
    // small file, every tag's header.
    src.prefetch(0, std::min<std::uint64_t>(src.limit, kHead));
    if (!src.readDirect(0, kInfoBytes, h.data())) { why = "cannot read the file header"; return e4index; }
    readInfoBytes(h, info);
    if (!src.image) {
        struct stat st;
        if (::fstat(src.fd, &st) != 0) { why = "cannot read the file"; return e4index; }
        fileSize = static_cast<std::uint64_t>(st.st_size);
        src.limit = fileSize;
    }
    if (fileSize < 1024 + kPage) { why = "file too short"; return e4index; }
    std::uint64_t pages = fileSize;
    if (info.ours && info.journalStart) {
        if (info.journalStart % kPage != 0 || info.journalStart > info.journalEnd || info.journalEnd > fileSize) {
            why = "bad change journal bounds";
            return e4index;
        }
        pages = info.journalStart;
    }
    if (pages < 1024 + kPage || pages % kPage != 0) { why = "file too short or not whole pages"; return e4index; }
    src.limit = pages;
    Reader r{src, {}};
    int dirKeyLen = 0;
    std::vector<IndexEntry> dir;
    if (!r.readIndex(0, dirKeyLen, dir)) { why = r.why; return e4index; }
    if (dir.size() > 1024) { why = "too many tags"; return e4index; }
    // Headers just past the window (our files keep them side by side right
    // after the directory) come in one more read; scattered ones one by one.
    std::uint64_t hi = 0;
    bool together = true;
    for (const IndexEntry& d : dir) {
        if (src.inWindow(d.rec, 1024)) continue;
        hi = std::max<std::uint64_t>(hi, std::uint64_t{d.rec} + 1024);
        together = together && d.rec >= src.windowAt;
    }
    if (together && hi <= src.limit && hi <= src.windowAt + src.window.size() + 1024 * dir.size()) src.extendTo(hi);
    tags.reserve(dir.size());
    std::string head;
    for (const IndexEntry& d : dir) {
        CdxTagImage t;
        t.name = d.key;
        while (!t.name.empty() && (t.name.back() == ' ' || t.name.back() == '\0')) t.name.pop_back();
        const std::uint32_t hdr = d.rec;
        if (hdr < 1024 || !r.readHeader(hdr, head)) { why = "tag header outside the file"; return e4index; }
        const unsigned exprLen = le16(head, 510);
        const unsigned filterLen = le16(head, 506);
        if (exprLen == 0 || exprLen > 512 || exprLen + filterLen > 512) { why = "bad expression pool"; return e4index; }
        t.expr.assign(head.c_str() + 512, strnlen(head.c_str() + 512, exprLen));
        if (filterLen) t.filter.assign(head.c_str() + 512 + exprLen, strnlen(head.c_str() + 512 + exprLen, filterLen));
        const unsigned char opt = static_cast<unsigned char>(head[14]);
        const int mode = static_cast<unsigned char>(head[18]);
        t.unique = (opt & 1) ? (mode == r4uniqueContinue ? r4uniqueContinue : r4unique) : 0;
        t.descending = le16(head, 502) != 0;
        t.keyLen = static_cast<int>(le16(head, 12));
        if (t.keyLen < 1 || t.keyLen > 240) { why = "bad key length"; return e4index; }
        t.binary = head[19] == 'B';
        t.headerAt = hdr;
        // The root must at least be a page of this file.
        if (!r.valid(le32(head, 0))) { why = "page pointer outside the file"; return e4index; }
        tags.push_back(std::move(t));
    }
    return 0;
}

}  // namespace

int cdxParse(const std::string& whole, std::vector<CdxTagImage>& tags, CdxInfo& info, std::string& why) {
    PageSource src;
    src.image = &whole;
    if (int rc = readDirectory(src, whole.size(), tags, info, why); rc != 0) return rc;
    Reader r{src, {}};
    for (CdxTagImage& t : tags) {
        int keyLen = 0;
        if (!r.readIndex(t.headerAt, keyLen, t.entries)) { why = r.why; tags.clear(); return e4index; }
    }
    return 0;
}

int cdxReadDirectory(int fd, std::vector<CdxTagImage>& tags, CdxInfo& info, std::uint64_t& pagesEnd, std::string& why) {
    PageSource src;
    src.fd = fd;
    const int rc = readDirectory(src, 0, tags, info, why);
    pagesEnd = src.limit;
    return rc;
}

int cdxReadTag(int fd, std::uint64_t pagesEnd, std::uint32_t headerAt, std::vector<IndexEntry>& out, std::string& why) {
    out.clear();
    PageSource src;
    src.fd = fd;
    src.limit = pagesEnd;
    Reader r{src, {}};
    int keyLen = 0;
    if (!r.readIndex(headerAt, keyLen, out)) { why = r.why; out.clear(); return e4index; }
    return 0;
}

namespace {

// A key of klen bytes against a target key of any length, ordered as
// std::string::compare orders them.
int compareKey(const char* key, size_t klen, const std::string& target) {
    const int c = std::memcmp(key, target.data(), std::min(klen, target.size()));
    if (c != 0) return c;
    return klen < target.size() ? -1 : klen > target.size() ? 1 : 0;
}

}  // namespace

namespace {

// A cache of things kept per page: two places for each page (by its number),
// the one used longer ago giving way. Emptied at once by moving to a new
// generation. It starts small (most tables use a few pages) and doubles,
// up to its capacity, each time it has given way as often as it has places.
template <class T>
class PageSlots {
public:
    void setCapacity(size_t pages) {
        size_t sets = 1;
        while (sets * 2 < pages) sets *= 2;
        maxSets_ = sets;
        sets_ = std::min<size_t>(sets, 16);
        slots_.clear();
    }
    void clear() { ++generation_; }
    T* find(std::uint32_t at) {
        if (slots_.empty()) return nullptr;
        Slot* s = set(at);
        for (int w = 0; w < 2; ++w)
            if (s[w].generation == generation_ && s[w].at == at) {
                s[w].used = ++clock_;
                return &s[w].value;
            }
        return nullptr;
    }
    // The place for a page not in the cache (its value left as it was: reuse its room).
    T& make(std::uint32_t at) {
        if (slots_.empty()) slots_.resize(sets_ * 2);
        Slot* s = set(at);
        if (s[0].generation == generation_ && s[1].generation == generation_ && ++evictions_ > slots_.size() &&
            sets_ < maxSets_) {
            sets_ *= 2;
            slots_.clear();
            slots_.resize(sets_ * 2);
            evictions_ = 0;
            s = set(at);
        }
        Slot& v = s[0].generation != generation_ ? s[0]
                  : s[1].generation != generation_ ? s[1]
                  : s[0].used <= s[1].used ? s[0] : s[1];
        v.at = at;
        v.generation = generation_;
        v.used = ++clock_;
        return v.value;
    }
    // Forgets a page whose value could not be made.
    void drop(std::uint32_t at) {
        if (T* t = find(at)) {
            Slot* s = set(at);
            for (int w = 0; w < 2; ++w)
                if (&s[w].value == t) s[w].generation = 0;
        }
    }

private:
    struct Slot {
        std::uint32_t at = 0;
        std::uint64_t generation = 0;
        std::uint64_t used = 0;
        T value;
    };
    Slot* set(std::uint32_t at) { return &slots_[(at / kPage & (sets_ - 1)) * 2]; }
    std::vector<Slot> slots_;
    size_t sets_ = 1, maxSets_ = 1, evictions_ = 0;
    std::uint64_t generation_ = 1, clock_ = 0;
};

}  // namespace

struct CdxPages::Impl {
    int fd = -1;
    std::uint64_t limit = 0;
    size_t maxPages = 0;
    MappedFile ownMap;
    MappedFile* map = &ownMap;  // pages come from here (else pread)
    PageSlots<std::string> pages;
    struct Head { size_t keyLen = 0; char pad = ' '; std::uint32_t root = 0; };
    std::unordered_map<std::uint32_t, Head> heads;

    std::uint64_t fetches = 0;  // reads from the file since the cache was made
    bool fetch(std::uint64_t at, char* out, size_t n) {
        ++fetches;
        if (map->copy(out, at, n) || (map->cover(fd, at + n) && map->copy(out, at, n))) return true;
        size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd, out + got, n - got, static_cast<off_t>(at + got));
            if (r <= 0) return false;
            got += static_cast<size_t>(r);
        }
        return true;
    }

    const std::string* get(std::uint32_t at) {
        if (fd < 0 || at % kPage != 0 || at < 1024 || at + kPage > limit) return nullptr;
        if (const std::string* pg = pages.find(at)) return pg;
        std::string& pg = pages.make(at);
        pg.resize(kPage);
        if (!fetch(at, pg.data(), kPage)) {
            pages.drop(at);
            return nullptr;
        }
        gPageReads.fetch_add(1, std::memory_order_relaxed);
        return &pg;
    }

    bool head(std::uint32_t hdr, Head& h, std::string& why) {
        if (auto it = heads.find(hdr); it != heads.end()) { h = it->second; return true; }
        std::string b(32, '\0');
        if (hdr % kPage != 0 || hdr + 1024 > limit || !fetch(hdr, b.data(), b.size()))
            return failWith(why, "tag header outside the file");
        const unsigned keyLen = le16(b, 12);
        if (keyLen < 1 || keyLen > 240) return failWith(why, "bad key length");
        h.keyLen = keyLen;
        h.pad = b[19] == 'B' ? '\0' : ' ';
        h.root = le32(b, 0);
        heads[hdr] = h;
        return true;
    }

    // Decoded leaves, kept apart from the raw pages (a seek searches one):
    // the keys end to end, so that a search allocates nothing.
    struct Leaf {
        std::string keys;
        std::vector<std::uint32_t> recs;
        std::uint32_t left = 0, right = 0;
        size_t klen = 0;
        size_t size() const { return recs.size(); }
        // The first entry at or after target.
        size_t lowerBound(const IndexEntry& target) const {
            size_t lo = 0, hi = recs.size();
            while (lo < hi) {
                const size_t mid = (lo + hi) / 2;
                const int c = compareKey(keys.data() + mid * klen, klen, target.key);
                if (c < 0 || (c == 0 && recs[mid] < target.rec)) lo = mid + 1;
                else hi = mid;
            }
            return lo;
        }
        void entry(size_t i, IndexEntry& out) const {
            out.key.assign(keys.data() + i * klen, klen);
            out.rec = recs[i];
        }
    };
    PageSlots<Leaf> leaves;

    const Leaf* leaf(std::uint32_t at, const Head& h, std::string& why) {
        if (const Leaf* l = leaves.find(at)) return l;
        const std::string* pg = get(at);
        if (!pg) { failWith(why, "leaf pointer outside the file"); return nullptr; }
        if (!(le16(*pg, 0) & 2)) { failWith(why, "leaf chain reaches an interior page"); return nullptr; }
        Leaf& l = leaves.make(at);
        l.klen = h.keyLen;
        l.left = le32(*pg, 4);
        l.right = le32(*pg, 8);
        if (!decodeLeafFlat(pg->data(), h.keyLen, h.pad, l.keys, l.recs, why)) {
            leaves.drop(at);
            return nullptr;
        }
        return &l;
    }

    // The leaf each tag last answered from and the answer's place in it (by
    // the tag's header), while the leaf is in the cache: a walk's next step
    // lies right beside it, or first or last in the neighbouring leaf, found
    // without coming down from the root again.
    struct Last { std::uint32_t at = 0; size_t index = 0; };
    std::unordered_map<std::uint32_t, Last> lastLeaf;

    // Where target falls in the leaf: a step from the last answer (the entry
    // after it, or the answer itself as the bound of a step back) without a search.
    static size_t placeOf(const Leaf& l, const Last& last, bool before, const IndexEntry& target) {
        const size_t k = last.index;
        if (k < l.size() && l.recs[k] + (before ? 0u : 1u) == target.rec && l.recs[k] != 0xFFFFFFFFu &&
            compareKey(l.keys.data() + k * l.klen, l.klen, target.key) == 0)
            return before ? k : k + 1;
        return l.lowerBound(target);
    }

    // The answer from the last leaf or its neighbour on the side the search
    // goes to, when one of the two is sure to hold it: true with `found` set
    // (0 entry in out, 1 none); false when the search must start at the root.
    bool nearLast(std::uint32_t hdr, bool before, const IndexEntry& target, IndexEntry& out, int& found) {
        auto hint = lastLeaf.find(hdr);
        if (hint == lastLeaf.end()) return false;
        Last& last = hint->second;
        const Leaf* l = leaves.find(last.at);
        if (!l || l->size() == 0) return false;
        const size_t i = placeOf(*l, last, before, target);
        if (!before) {
            // Something before the target here (or nothing left of here), and
            // the answer here or first in the next leaf.
            if (i == 0 && l->left != kNone) return false;
            if (i < l->size()) { answer(*l, last, i, out, found); return true; }
            if (l->right == kNone) { found = 1; return true; }
            const std::uint32_t next = l->right;
            const Leaf* r = leaves.find(next);
            if (!r) return false;
            const size_t j = r->lowerBound(target);
            if (j == r->size()) return false;
            last.at = next;
            answer(*r, last, j, out, found);
            return true;
        }
        // Something at or after the target here (or nothing right of here),
        // and the answer here or last in the previous leaf.
        if (i == l->size() && l->right != kNone) return false;
        if (i > 0) { answer(*l, last, i - 1, out, found); return true; }
        if (l->left == kNone) { found = 1; return true; }
        const std::uint32_t prev = l->left;
        const Leaf* p = leaves.find(prev);
        if (!p) return false;
        const size_t j = p->lowerBound(target);
        if (j == 0) return false;
        last.at = prev;
        answer(*p, last, j - 1, out, found);
        return true;
    }
    static void answer(const Leaf& l, Last& last, size_t i, IndexEntry& out, int& found) {
        l.entry(i, out);
        last.index = i;
        found = 0;
    }

    // The leaf where the first entry at or after `target` lies (or the last leaf).
    bool findLeaf(const Head& h, const IndexEntry& target, std::uint32_t& at, std::string& why) {
        at = h.root;
        for (int depth = 0;; ++depth) {
            if (depth > 64) return failWith(why, "page loop");
            const std::string* pg = get(at);
            if (!pg) return failWith(why, "page pointer outside the file");
            if (le16(*pg, 0) & 2) return true;
            const size_t n = le16(*pg, 2);
            const size_t step = h.keyLen + 8;
            if (n == 0 || 12 + n * step > kPage) return failWith(why, "bad interior page");
            // The first child whose last entry is at or after the target.
            size_t lo = 0, hi = n;
            while (lo < hi) {
                const size_t mid = (lo + hi) / 2;
                const size_t e = 12 + mid * step;
                const int c = compareKey(pg->data() + e, h.keyLen, target.key);
                if (c < 0 || (c == 0 && be32(*pg, e + h.keyLen) < target.rec)) lo = mid + 1;
                else hi = mid;
            }
            const size_t pick = lo < n ? lo : n - 1;
            at = be32(*pg, 12 + pick * step + h.keyLen + 4);
        }
    }
};

CdxPages::CdxPages(size_t maxPages) : impl_(std::make_unique<Impl>()) {
    impl_->maxPages = std::max<size_t>(maxPages, 8);
    impl_->pages.setCapacity(impl_->maxPages);
    impl_->leaves.setCapacity(std::max<size_t>(impl_->maxPages / 8, 4));
}
CdxPages::~CdxPages() = default;

void CdxPages::reset(int fd, std::uint64_t pagesEnd, MappedFile* mapping) {
    if (fd != impl_->fd) impl_->ownMap.unmap();
    impl_->map = mapping ? mapping : &impl_->ownMap;
    impl_->fd = fd;
    impl_->limit = pagesEnd;
    impl_->pages.clear();
    impl_->heads.clear();
    impl_->leaves.clear();
    impl_->lastLeaf.clear();
}

std::uint64_t CdxPages::fetches() const { return impl_->fetches; }

int CdxPages::atOrAfter(std::uint32_t headerAt, const IndexEntry& target, IndexEntry& out, std::string& why) {
    Impl::Head h;
    std::uint32_t at = 0;
    int found = 1;
    if (impl_->nearLast(headerAt, false, target, out, found)) return found;
    if (!impl_->head(headerAt, h, why) || !impl_->findLeaf(h, target, at, why)) return e4index;
    const size_t maxHops = static_cast<size_t>(impl_->limit / kPage + 1);
    for (size_t hop = 0; hop <= maxHops; ++hop) {
        const Impl::Leaf* l = impl_->leaf(at, h, why);
        if (!l) return e4index;
        const size_t i = l->lowerBound(target);
        impl_->lastLeaf[headerAt] = {at, i};
        if (i < l->size()) { l->entry(i, out); return 0; }
        if (l->right == kNone) return 1;
        at = l->right;
    }
    failWith(why, "leaf loop");
    return e4index;
}

int CdxPages::before(std::uint32_t headerAt, const IndexEntry& target, IndexEntry& out, std::string& why) {
    Impl::Head h;
    std::uint32_t at = 0;
    int found = 1;
    if (impl_->nearLast(headerAt, true, target, out, found)) return found;
    if (!impl_->head(headerAt, h, why) || !impl_->findLeaf(h, target, at, why)) return e4index;
    const size_t maxHops = static_cast<size_t>(impl_->limit / kPage + 1);
    for (size_t hop = 0; hop <= maxHops; ++hop) {
        const Impl::Leaf* l = impl_->leaf(at, h, why);
        if (!l) return e4index;
        const size_t i = l->lowerBound(target);
        impl_->lastLeaf[headerAt] = {at, i > 0 ? i - 1 : 0};
        if (i > 0) { l->entry(i - 1, out); return 0; }
        if (l->left == kNone) return 1;
        at = l->left;
    }
    failWith(why, "leaf loop");
    return e4index;
}

std::uint64_t cdxPageReads() { return gPageReads.load(std::memory_order_relaxed); }

namespace {
std::atomic<std::uint64_t> gReadRetries{0}, gReadWaits{0};
}  // namespace
std::uint64_t cdxReadRetries() { return gReadRetries.load(std::memory_order_relaxed); }
std::uint64_t cdxReadWaits() { return gReadWaits.load(std::memory_order_relaxed); }
void cdxNoteReadRetry() { gReadRetries.fetch_add(1, std::memory_order_relaxed); }
void cdxNoteReadWait() { gReadWaits.fetch_add(1, std::memory_order_relaxed); }

void cdxInfoFromBytes(const char* bytes, CdxInfo& info) { readInfoBytes(bytes, info); }

bool cdxReadInfo(const std::string& path, CdxInfo& info) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string h(kInfoBytes, '\0');
    const bool ok = ::pread(fd, h.data(), h.size(), 0) == static_cast<ssize_t>(h.size());
    ::close(fd);
    if (!ok) return false;
    readInfoBytes(h, info);
    return true;
}

bool cdxReadState(int fd, CdxInfo& info, std::uint64_t& pagesEnd) {
    std::string h(kInfoBytes, '\0');
    if (fd < 0 || ::pread(fd, h.data(), h.size(), 0) != static_cast<ssize_t>(h.size())) return false;
    readInfoBytes(h, info);
    if (info.ours && info.journalStart) {
        pagesEnd = info.journalStart;
        return true;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    pagesEnd = static_cast<std::uint64_t>(st.st_size);
    return true;
}

int cdxSetDirty(int fd, bool dirty, bool sync) {
    const char b = dirty ? 1 : 0;
    return fd >= 0 && ::pwrite(fd, &b, 1, 16) == 1 && (!sync || ::fdatasync(fd) == 0) ? 0 : e4write;
}

int cdxSetDirty(const std::string& path, bool dirty, bool sync) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return e4write;
    const int rc = cdxSetDirty(fd, dirty, sync);
    ::close(fd);
    return rc;
}

std::string cdxJournalEncode(const std::vector<CdxChange>& changes) {
    std::string out;
    for (const CdxChange& c : changes) {
        std::string e(8, '\0');
        e[0] = static_cast<char>(c.insert ? 1 : 2);
        e[1] = static_cast<char>(c.tag.size());
        putLe16(e, 2, static_cast<unsigned>(c.key.size()));
        putLe32(e, 4, c.rec);
        out += e;
        out += c.tag;
        out += c.key;
    }
    return out;
}

bool cdxJournalDecode(const std::string& b, std::vector<CdxChange>& out) {
    size_t p = 0;
    while (p < b.size()) {
        if (p + 8 > b.size()) return false;
        const unsigned op = static_cast<unsigned char>(b[p]);
        const size_t nameLen = static_cast<unsigned char>(b[p + 1]);
        const size_t keyLen = le16(b, p + 2);
        const std::uint32_t rec = le32(b, p + 4);
        if ((op != 1 && op != 2) || nameLen == 0 || nameLen > 10 || keyLen == 0 || keyLen > 240 || rec == 0) return false;
        if (p + 8 + nameLen + keyLen > b.size()) return false;
        CdxChange c;
        c.insert = op == 1;
        c.tag = b.substr(p + 8, nameLen);
        c.key = b.substr(p + 8 + nameLen, keyLen);
        c.rec = rec;
        out.push_back(std::move(c));
        p += 8 + nameLen + keyLen;
    }
    return true;
}

int cdxJournalAppend(const std::string& path, std::uint64_t at, const std::string& bytes, std::uint32_t recCount) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return e4write;
    bool ok = true;
    size_t off = 0;
    while (ok && off < bytes.size()) {
        const ssize_t w = ::pwrite(fd, bytes.data() + off, bytes.size() - off, static_cast<off_t>(at + off));
        ok = w > 0;
        if (ok) off += static_cast<size_t>(w);
    }
    if (ok) {
        // dirty byte, record count and journal end in one write after the entries
        std::string h(32, '\0');
        h[0] = 0;
        h[1] = 'T';
        h[2] = 'X';
        h[3] = 'I';
        putLe32(h, 4, recCount);
        std::string cur(32, '\0');
        ok = ::pread(fd, cur.data(), 32, 16) == 32;  // keep the generation and journal start
        if (ok) {
            std::memcpy(h.data() + 8, cur.data() + 8, 16);
            putLe32(h, 24, static_cast<std::uint32_t>(at + bytes.size()));
            ok = ::pwrite(fd, h.data(), 32, 16) == 32;
        }
    }
    ::close(fd);
    return ok ? 0 : e4write;
}

bool cdxReadRange(const std::string& path, std::uint64_t from, std::uint64_t to, std::string& out) {
    out.clear();
    if (to < from) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.resize(static_cast<size_t>(to - from));
    size_t off = 0;
    bool ok = true;
    while (ok && off < out.size()) {
        const ssize_t r = ::pread(fd, out.data() + off, out.size() - off, static_cast<off_t>(from + off));
        ok = r > 0;
        if (ok) off += static_cast<size_t>(r);
    }
    ::close(fd);
    return ok;
}

namespace {

// An open file description lock over the whole file; with `wait` it waits
// for another holder to let go.
bool lockWholeFile(int fd, bool wait) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Folders swept of orphans, with the folder's modification time then: a
// folder whose entries have not changed since holds no new orphan.
std::mutex gSweptMutex;
std::unordered_map<std::string, struct timespec> gSwept;

}  // namespace

// The temporary is locked from just after it is made until the rename has put
// it in place (closing it lets go), so that a sweep in another process tells
// it from one a dead writer left. A sweep can take a new temporary for an
// orphan in the moment before its lock: the writer then finds its name gone
// and starts again with a fresh one.
bool cdx::openLockedTemporary(sys::AtomicFile& f, const std::string& path) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (!f.Open(path)) return false;
        if (!lockWholeFile(f.Fd(), true)) return false;
        struct stat mine, named;
        if (::fstat(f.Fd(), &mine) != 0) return false;
        if (::stat(f.TempPath().c_str(), &named) == 0 && sameFile(mine, named)) return true;
        // swept away in the moment before the lock: a fresh one
    }
    return false;
}

int replaceFileAtomically(const std::string& path, const std::string& bytes) {
    sys::AtomicFile f;
    if (!cdx::openLockedTemporary(f, path)) return e4write;
    return f.Write(bytes) && f.Commit() ? 0 : e4write;
}

void cdxRemoveOrphanTemporaries(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    struct stat before;
    if (::stat(folder.c_str(), &before) != 0) return;
    {
        std::lock_guard<std::mutex> lock(gSweptMutex);
        auto it = gSwept.find(folder);
        if (it != gSwept.end() && it->second.tv_sec == before.st_mtim.tv_sec && it->second.tv_nsec == before.st_mtim.tv_nsec)
            return;
    }
    const std::string prefix = "." + path.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dfd = ::dirfd(dir);
    bool liveWriter = false;
    while (const struct dirent* e = ::readdir(dir)) {
        // The name a temporary of this index gets: the prefix and six letters or digits.
        const std::string_view name(e->d_name);
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (!std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            }))
            continue;
        const int fd = ::openat(dfd, e->d_name, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat held, named;
        // Ours to remove only when no writer holds it, and the name still is that file.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode)) {
            if (!lockWholeFile(fd, false)) liveWriter = true;  // looked at again next time
            else if (::fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(held, named))
                ::unlinkat(dfd, e->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
    // Remember the folder only once its time is safely past: an entry made
    // within the clock's granularity of the sweep may not move the time.
    struct stat after;
    struct timespec now;
    if (!liveWriter && ::stat(folder.c_str(), &after) == 0 && ::clock_gettime(CLOCK_REALTIME, &now) == 0 &&
        now.tv_sec - after.st_mtim.tv_sec >= 2) {
        std::lock_guard<std::mutex> lock(gSweptMutex);
        gSwept[folder] = after.st_mtim;
    }
}

// ---------------------------------------------------------------- in-place page updates

namespace {

std::atomic<std::uint64_t> gPageWrites{0};

// Encodes entries [b, e) into a fresh leaf page (links left empty). Answers how
// many of them fit (all of them when the page holds them).
size_t encodeLeaf(std::string& pg, const IndexEntry* b, const IndexEntry* e, size_t klen, char pad) {
    pg.assign(kPage, '\0');
    std::uint32_t maxRec = 0;
    for (const IndexEntry* p = b; p != e; ++p) maxRec = std::max(maxRec, p->rec);
    const int cntBits = bitsFor(klen);
    int recBits = bitsFor(maxRec);
    int nbytes = (recBits + 2 * cntBits + 7) / 8;
    if (nbytes < 3) nbytes = 3;
    recBits = std::min(nbytes * 8 - 2 * cntBits, 32);
    const std::uint64_t recMask = recBits >= 32 ? 0xFFFFFFFFULL : ((1ULL << recBits) - 1);
    size_t infoPos = 24, dataEnd = kPage, count = 0;
    const IndexEntry* prev = nullptr;
    for (const IndexEntry* p = b; p != e; ++p) {
        const size_t trail = trailingPad(p->key.data(), klen, pad);
        size_t dup = 0;
        if (prev)
            while (dup < klen - trail && prev->key[dup] == p->key[dup]) ++dup;
        const size_t stored = klen - dup - trail;
        if (infoPos + static_cast<size_t>(nbytes) + stored > dataEnd) break;
        const std::uint64_t packed = p->rec | (std::uint64_t(dup) << recBits) | (std::uint64_t(trail) << (recBits + cntBits));
        for (int k = 0; k < nbytes; ++k) pg[infoPos + static_cast<size_t>(k)] = static_cast<char>(packed >> (8 * k));
        infoPos += static_cast<size_t>(nbytes);
        dataEnd -= stored;
        std::memcpy(&pg[dataEnd], p->key.data() + dup, stored);
        prev = p;
        ++count;
    }
    putLe16(pg, 0, 2);
    putLe16(pg, 2, static_cast<unsigned>(count));
    putLe16(pg, 12, static_cast<unsigned>(dataEnd - infoPos));
    putLe32(pg, 14, static_cast<std::uint32_t>(recMask));
    pg[18] = static_cast<char>((1u << cntBits) - 1);
    pg[19] = static_cast<char>((1u << cntBits) - 1);
    pg[20] = static_cast<char>(recBits);
    pg[21] = static_cast<char>(cntBits);
    pg[22] = static_cast<char>(cntBits);
    pg[23] = static_cast<char>(nbytes);
    return count;
}

struct Node {
    bool leaf = false;
    bool root = false;
    std::uint32_t left = kNone, right = kNone;
    std::vector<IndexEntry> entries;                          // leaf
    std::vector<std::pair<IndexEntry, std::uint32_t>> kids;   // interior: last entry below, child page
    bool dirty = false;
    bool freed = false;
    std::uint32_t nextFree = kNone;
};

struct PageEditor {
    int fd = -1;
    CdxPageCache* cache = nullptr;
    std::uint64_t end = 0;  // end of the pages (grows with new pages)
    size_t klen = 0;
    char pad = ' ';
    std::uint32_t hdr = 0, root = 0, freeHead = kNone;
    bool headDirty = false;
    std::map<std::uint32_t, Node> nodes;
    std::string why;
    size_t per = 2;

    bool fail(const std::string& m) { if (why.empty()) why = m; return false; }

    // A page from the cache, or from the file (then kept in the cache).
    bool readPage(std::uint32_t at, std::string& pg) {
        if (cache) {
            if (auto it = cache->pages.find(at); it != cache->pages.end() && it->second.size() == kPage) {
                pg = it->second;
                return true;
            }
        }
        pg.assign(kPage, '\0');
        if (::pread(fd, pg.data(), kPage, at) != static_cast<ssize_t>(kPage)) return false;
        gPageReads.fetch_add(1, std::memory_order_relaxed);
        if (cache) cache->pages[at] = pg;
        return true;
    }

    Node* node(std::uint32_t at) {
        if (auto it = nodes.find(at); it != nodes.end()) return it->second.freed ? nullptr : &it->second;
        if (at % kPage != 0 || at < 1024 || at + kPage > end) { fail("page pointer outside the file"); return nullptr; }
        std::string pg;
        if (!readPage(at, pg)) { fail("cannot read a page"); return nullptr; }
        Node n;
        const unsigned attr = le16(pg, 0);
        n.leaf = (attr & 2) != 0;
        n.root = (attr & 1) != 0;
        n.left = le32(pg, 4);
        n.right = le32(pg, 8);
        if (n.leaf) {
            std::string prev(klen, pad);
            if (!decodeLeaf(pg, klen, pad, prev, n.entries, why)) return nullptr;
        } else {
            const size_t cnt = le16(pg, 2);
            if (cnt == 0 || 12 + cnt * (klen + 8) > kPage) { fail("bad interior page"); return nullptr; }
            for (size_t i = 0; i < cnt; ++i) {
                const size_t e = 12 + i * (klen + 8);
                n.kids.push_back({{pg.substr(e, klen), be32(pg, e + klen)}, be32(pg, e + klen + 4)});
            }
        }
        return &nodes.emplace(at, std::move(n)).first->second;
    }

    std::uint32_t alloc() {
        if (freeHead != kNone) {
            auto it = nodes.find(freeHead);
            std::uint32_t next = kNone;
            if (it != nodes.end()) next = it->second.nextFree;
            else {
                std::string pg;
                if (freeHead % kPage == 0 && freeHead >= 1024 && freeHead + kPage <= end && readPage(freeHead, pg) &&
                    le16(pg, 0) == 0 && le16(pg, 2) == 0)
                    next = le32(pg, 4);
                else {
                    freeHead = kNone;  // a damaged list is dropped, never followed
                    return alloc();
                }
            }
            const std::uint32_t at = freeHead;
            freeHead = next;
            headDirty = true;
            nodes[at] = Node{};
            nodes[at].dirty = true;
            return at;
        }
        const std::uint32_t at = static_cast<std::uint32_t>(end);
        end += kPage;
        nodes[at] = Node{};
        nodes[at].dirty = true;
        return at;
    }

    void release(std::uint32_t at) {
        Node& n = nodes[at];
        n = Node{};
        n.freed = true;
        n.dirty = true;
        n.nextFree = freeHead;
        freeHead = at;
        headDirty = true;
    }

    IndexEntry lastOf(const Node& n) const {
        if (n.leaf) return n.entries.empty() ? IndexEntry{std::string(klen, pad), 0} : n.entries.back();
        return n.kids.back().first;
    }

    // Splits a leaf's entries into chunks that each fit a page (halves
    // when the whole does not fit; empty when a single key cannot fit).
    std::vector<std::vector<IndexEntry>> splitLeaf(std::vector<IndexEntry>& all) {
        std::vector<std::vector<IndexEntry>> out;
        std::string pg;
        if (encodeLeaf(pg, all.data(), all.data() + all.size(), klen, pad) == all.size()) {
            out.push_back(std::move(all));
            return out;
        }
        const size_t cap = (all.size() + 1) / 2;
        for (size_t i = 0; i < all.size();) {
            const size_t n = encodeLeaf(pg, all.data() + i, all.data() + i + std::min(cap, all.size() - i), klen, pad);
            if (n == 0) return {};
            out.emplace_back(std::make_move_iterator(all.begin() + static_cast<long>(i)),
                             std::make_move_iterator(all.begin() + static_cast<long>(i + n)));
            i += n;
        }
        return out;
    }
    using Kids = std::vector<std::pair<IndexEntry, std::uint32_t>>;
    std::vector<Kids> splitKids(Kids& all) {
        std::vector<Kids> out;
        if (all.size() <= per) {
            out.push_back(std::move(all));
            return out;
        }
        const size_t cap = std::min(per, (all.size() + 1) / 2);
        for (size_t i = 0; i < all.size();) {
            const size_t n = std::min(cap, all.size() - i);
            out.emplace_back(std::make_move_iterator(all.begin() + static_cast<long>(i)),
                             std::make_move_iterator(all.begin() + static_cast<long>(i + n)));
            i += n;
        }
        return out;
    }

    // A page so empty that it should join a neighbour: a leaf using under a
    // third of its room, an interior page with a single child or under a
    // third of the children it can hold.
    bool underfull(const Node& n) {
        if (!n.leaf) return n.kids.size() == 1 || n.kids.size() * 3 <= per;
        std::string pg;
        if (encodeLeaf(pg, n.entries.data(), n.entries.data() + n.entries.size(), klen, pad) != n.entries.size()) return false;
        return le16(pg, 12) * 3 > (kPage - 24) * 2;
    }

    // Joins path[depth] with its right (else left) neighbour under the same
    // parent when both fit one page: the left page keeps everything, the right
    // one goes to the free list, the parent loses an entry. 1 joined, 0 not
    // (no neighbour, or too full), -1 damaged pages.
    int mergeWithSibling(std::vector<std::pair<std::uint32_t, size_t>>& path, size_t depth) {
        const std::uint32_t at = path[depth].first;
        Node* p = node(path[depth - 1].first);
        const size_t idx = path[depth - 1].second;
        if (!p || idx >= p->kids.size() || p->kids[idx].second != at) { fail("bad parent"); return -1; }
        if (idx + 1 < p->kids.size()) {
            const int r = mergePair(path, depth, idx);
            if (r != 0) return r;
        }
        return idx > 0 ? mergePair(path, depth, idx - 1) : 0;
    }

    // Joins the parent's children li and li + 1 (one of them path[depth]).
    int mergePair(std::vector<std::pair<std::uint32_t, size_t>>& path, size_t depth, size_t li) {
        Node* p = node(path[depth - 1].first);
        if (!p) { fail("bad parent"); return -1; }
        const std::uint32_t la = p->kids[li].second, ra = p->kids[li + 1].second;
        Node* l = node(la);
        Node* r = node(ra);
        if (!l || !r) { fail("page pointer outside the file"); return -1; }
        if (l->leaf != r->leaf) { fail("neighbouring pages of different kinds"); return -1; }
        if (l->leaf) {
            std::vector<IndexEntry> all;
            all.reserve(l->entries.size() + r->entries.size());
            all.insert(all.end(), l->entries.begin(), l->entries.end());
            all.insert(all.end(), r->entries.begin(), r->entries.end());
            std::string pg;
            if (encodeLeaf(pg, all.data(), all.data() + all.size(), klen, pad) != all.size()) return 0;
            l->entries = std::move(all);
        } else {
            if (l->kids.size() + r->kids.size() > per) return 0;
            l->kids.insert(l->kids.end(), r->kids.begin(), r->kids.end());
        }
        const std::uint32_t after = r->right;
        l->right = after;
        l->dirty = true;
        if (after != kNone) {
            Node* x = node(after);
            if (!x) { fail("page pointer outside the file"); return -1; }
            x->left = la;
            x->dirty = true;
        }
        release(ra);
        p = node(path[depth - 1].first);
        p->kids[li].first = lastOf(nodes[la]);
        p->kids.erase(p->kids.begin() + static_cast<long>(li + 1));
        p->dirty = true;
        path[depth - 1].second = li;
        path[depth].first = la;
        return 1;
    }

    // A root left with one child hands the root over to it (the tree gets lower).
    bool collapseRoot() {
        for (int guard = 0; guard < 64; ++guard) {
            Node* r = node(root);
            if (!r) return fail("page pointer outside the file");
            if (r->leaf || r->kids.size() != 1) return true;
            const std::uint32_t child = r->kids[0].second;
            Node* c = node(child);
            if (!c) return fail("page pointer outside the file");
            c->root = true;
            c->left = c->right = kNone;
            c->dirty = true;
            const std::uint32_t old = root;
            root = child;
            headDirty = true;
            release(old);
        }
        return fail("page loop");
    }

    // Re-establishes the page rules for path[depth] after its contents changed.
    bool settle(std::vector<std::pair<std::uint32_t, size_t>>& path, size_t depth) {
        const std::uint32_t at = path[depth].first;
        Node* n = node(at);
        if (!n) return fail("page vanished");
        n->dirty = true;
        const bool empty = n->leaf ? n->entries.empty() : n->kids.empty();
        if (empty) {
            if (depth == 0) {  // an empty tree: the root becomes an empty leaf
                n->leaf = true;
                n->kids.clear();
                return true;
            }
            const std::uint32_t l = n->left, r = n->right;
            if (l != kNone) { Node* ln = node(l); if (!ln) return false; ln->right = r; ln->dirty = true; }
            if (r != kNone) { Node* rn = node(r); if (!rn) return false; rn->left = l; rn->dirty = true; }
            release(at);
            Node* p = node(path[depth - 1].first);
            if (!p || path[depth - 1].second >= p->kids.size()) return fail("bad parent");
            p->kids.erase(p->kids.begin() + static_cast<long>(path[depth - 1].second));
            return settle(path, depth - 1);
        }
        std::vector<std::uint32_t> pages{at};
        std::vector<IndexEntry> lasts;
        if (n->leaf) {
            auto parts = splitLeaf(n->entries);
            if (parts.empty()) return fail("a key does not fit a page");
            n = node(at);
            n->entries = std::move(parts[0]);
            for (size_t k = 1; k < parts.size(); ++k) {
                const std::uint32_t q = alloc();
                Node& m = nodes[q];
                m.leaf = true;
                m.entries = std::move(parts[k]);
                pages.push_back(q);
            }
        } else {
            auto parts = splitKids(n->kids);
            if (parts.empty()) return fail("bad interior split");
            n = node(at);
            n->kids = std::move(parts[0]);
            for (size_t k = 1; k < parts.size(); ++k) {
                const std::uint32_t q = alloc();
                Node& m = nodes[q];
                m.kids = std::move(parts[k]);
                pages.push_back(q);
            }
        }
        if (pages.size() > 1) {  // chain the new pages in after the old one
            Node* first = node(at);
            const std::uint32_t oldRight = first->right;
            for (size_t k = 0; k < pages.size(); ++k) {
                Node& m = nodes[pages[k]];
                if (k > 0) m.left = pages[k - 1];
                m.right = k + 1 < pages.size() ? pages[k + 1] : oldRight;
                m.dirty = true;
            }
            if (oldRight != kNone) { Node* rn = node(oldRight); if (!rn) return false; rn->left = pages.back(); rn->dirty = true; }
        }
        for (std::uint32_t q : pages) lasts.push_back(lastOf(nodes[q]));
        if (depth == 0) {
            if (pages.size() == 1) return collapseRoot();
            nodes[at].root = false;
            const std::uint32_t nr = alloc();
            Node& r = nodes[nr];
            r.root = true;
            for (size_t k = 0; k < pages.size(); ++k) r.kids.push_back({lasts[k], pages[k]});
            root = nr;
            headDirty = true;
            // the new root may itself need splitting when a page split in many chunks
            std::vector<std::pair<std::uint32_t, size_t>> top{{nr, 0}};
            return r.kids.size() <= per || settle(top, 0);
        }
        if (pages.size() == 1 && underfull(nodes[at])) {
            const int merged = mergeWithSibling(path, depth);
            if (merged < 0) return false;
            if (merged > 0) return settle(path, depth - 1);
        }
        Node* p = node(path[depth - 1].first);
        const size_t idx = path[depth - 1].second;
        if (!p || idx >= p->kids.size() || p->kids[idx].second != at) return fail("bad parent");
        const bool wasLast = idx + 1 == p->kids.size();
        const bool changed = !(p->kids[idx].first.key == lasts[0].key && p->kids[idx].first.rec == lasts[0].rec);
        if (pages.size() == 1 && !changed) return true;
        p->kids[idx].first = lasts[0];
        for (size_t k = 1; k < pages.size(); ++k)
            p->kids.insert(p->kids.begin() + static_cast<long>(idx + k), {lasts[k], pages[k]});
        if (pages.size() == 1 && !wasLast) { p->dirty = true; return true; }
        return settle(path, depth - 1);
    }

    bool apply(bool insert, const IndexEntry& e) {
        if (e.key.size() != klen) return fail("key of the wrong length");
        std::vector<std::pair<std::uint32_t, size_t>> path;
        std::uint32_t at = root;
        for (int depth = 0;; ++depth) {
            if (depth > 64) return fail("page loop");
            Node* n = node(at);
            if (!n) return fail("page pointer outside the file");
            if (n->leaf) { path.push_back({at, 0}); break; }
            size_t pick = n->kids.size() - 1;
            for (size_t i = 0; i < n->kids.size(); ++i)
                if (!(n->kids[i].first < e)) { pick = i; break; }
            path.push_back({at, pick});
            at = n->kids[pick].second;
        }
        Node* l = node(at);
        auto it = std::lower_bound(l->entries.begin(), l->entries.end(), e);
        const bool present = it != l->entries.end() && it->key == e.key && it->rec == e.rec;
        if (insert) {
            if (present) return true;
            l->entries.insert(it, e);
        } else {
            if (!present) return fail("a removed key is not in its leaf");
            l->entries.erase(it);
        }
        return settle(path, path.size() - 1);
    }

    bool encode(std::uint32_t at, const Node& n, std::string& pg) {
        if (n.freed) {
            pg.assign(kPage, '\0');
            putLe32(pg, 4, n.nextFree);
            putLe32(pg, 8, kNone);
            return true;
        }
        if (n.leaf) {
            if (encodeLeaf(pg, n.entries.data(), n.entries.data() + n.entries.size(), klen, pad) != n.entries.size())
                return fail("leaf overflows");
        } else {
            if (n.kids.empty() || n.kids.size() > per) return fail("interior page overflows");
            pg.assign(kPage, '\0');
            putLe16(pg, 0, 0);
            putLe16(pg, 2, static_cast<unsigned>(n.kids.size()));
            for (size_t k = 0; k < n.kids.size(); ++k) {
                const size_t e = 12 + k * (klen + 8);
                std::memcpy(&pg[e], n.kids[k].first.key.data(), klen);
                putBe32(pg, e + klen, n.kids[k].first.rec);
                putBe32(pg, e + klen + 4, n.kids[k].second);
            }
        }
        putLe16(pg, 0, le16(pg, 0) | (n.root ? 1u : 0u));
        putLe32(pg, 4, n.left);
        putLe32(pg, 8, n.right);
        (void)at;
        return true;
    }
};

bool pwriteFull(int fd, const char* b, size_t len, std::uint64_t at) {
    size_t off = 0;
    while (off < len) {
        const ssize_t w = ::pwrite(fd, b + off, len - off, static_cast<off_t>(at + off));
        if (w <= 0) return false;
        off += static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

int cdxUpdatePages(const std::string& path, const std::vector<CdxTagEdit>& edits, const CdxPageUpdate& how,
                   std::uint64_t& newEnd, std::string& why) {
    int fd = how.fd;
    if (fd < 0) fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) { why = "cannot open the index file"; return e4write; }
    struct Closer { int fd; ~Closer() { if (fd >= 0) ::close(fd); } } closer{how.fd < 0 ? fd : -1};
    CdxPageCache* cache = how.cache;
    // Forgotten on any failure: the file may then hold what the cache does not.
    struct Forget {
        CdxPageCache* cache;
        bool done = false;
        ~Forget() { if (cache && !done) cache->clear(); }
    } forget{cache};
    struct stat st;
    std::string h(kInfoBytes, '\0');
    if (::fstat(fd, &st) != 0 || ::pread(fd, h.data(), h.size(), 0) != static_cast<ssize_t>(h.size())) {
        why = "cannot read the index file";
        return e4index;
    }
    CdxInfo info;
    readInfoBytes(h, info);
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    if (!info.ours || info.journalEnd != size || info.journalStart > size || info.journalStart % kPage != 0 ||
        info.journalStart < 1024 + kPage) {
        why = "the index file is not laid out for changes in place";
        return e4index;
    }
    if (how.expect && (info.generation != how.expectGeneration || info.journalEnd != how.expectEnd)) {
        why = "the index file was changed by another writer";
        return e4index;
    }
    if (cache && (cache->generation != info.generation || cache->pages.size() > 8192)) {
        cache->clear();
        cache->generation = info.generation;
    }
    // New pages go after the change journal (whose changes the caller folds
    // in with its own); the journal's bytes are left behind, unreferenced.
    const std::uint64_t aligned = (size + kPage - 1) / kPage * kPage;
    std::uint64_t end = aligned;
    std::vector<std::pair<std::uint64_t, std::string>> writes;
    for (const CdxTagEdit& te : edits) {
        if (te.changes.empty()) continue;
        PageEditor ed;
        ed.fd = fd;
        ed.cache = cache;
        ed.end = end;
        ed.hdr = te.headerAt;
        std::string head;
        if (cache)
            if (auto it = cache->pages.find(te.headerAt); it != cache->pages.end() && it->second.size() == 32) head = it->second;
        if (head.empty()) {
            head.assign(32, '\0');
            if (te.headerAt % kPage != 0 || te.headerAt + 1024 > end ||
                ::pread(fd, head.data(), head.size(), te.headerAt) != static_cast<ssize_t>(head.size())) {
                why = "tag header outside the file";
                return e4index;
            }
            if (cache) cache->pages[te.headerAt] = head;
        }
        ed.klen = le16(head, 12);
        if (ed.klen < 1 || ed.klen > 240) { why = "bad key length"; return e4index; }
        ed.pad = head[19] == 'B' ? '\0' : ' ';
        ed.root = le32(head, 0);
        ed.freeHead = le32(head, 4);
        ed.per = std::max<size_t>(2, (kPage - 12) / (ed.klen + 8));
        for (const auto& c : te.changes)
            if (!ed.apply(c.first, c.second)) { why = ed.why; return e4index; }
        for (auto& [at, n] : ed.nodes) {
            if (!n.dirty) continue;
            std::string pg;
            if (!ed.encode(at, n, pg)) { why = ed.why; return e4index; }
            writes.push_back({at, std::move(pg)});
        }
        if (ed.headDirty) {
            std::string hb(8, '\0');
            putLe32(hb, 0, ed.root);
            putLe32(hb, 4, ed.freeHead);
            writes.push_back({te.headerAt, std::move(hb)});
            if (cache) cache->pages[te.headerAt].replace(0, 8, hb);
        }
        end = ed.end;
    }
    // The sequence goes odd before the first page changes and even again with
    // the header written last: a reader that finds it odd, or changed across
    // its reads, knows it may have read a page half written.
    const std::uint64_t seq = info.pageSeq + (info.pageSeq & 1 ? 1 : 2);
    std::string odd(8, '\0');
    putLe32(odd, 0, static_cast<std::uint32_t>(seq - 1));
    putLe32(odd, 4, static_cast<std::uint32_t>((seq - 1) >> 32));
    if (!writes.empty() && !pwriteFull(fd, odd.data(), odd.size(), 48)) { why = "cannot write the index file"; return e4write; }
    // Pages first (synced), then the header that tells readers they changed.
    for (const auto& [at, b] : writes) {
        if (!pwriteFull(fd, b.data(), b.size(), at)) { why = "cannot write the index file"; return e4write; }
        if (b.size() == kPage) {
            gPageWrites.fetch_add(1, std::memory_order_relaxed);
            if (cache) cache->pages[static_cast<std::uint32_t>(at)] = b;
        }
    }
    if (end > size && ::ftruncate(fd, static_cast<off_t>(end)) != 0) { why = "cannot write the index file"; return e4write; }
    if (how.sync && ::fdatasync(fd) != 0) { why = "cannot flush the index file"; return e4write; }
    if (how.beforeClean && !how.beforeClean()) { why = "cannot flush the table"; return e4write; }
    std::string info2(kInfoBytes, '\0');
    putEngineBytes(info2, how.recCount, how.generation, end, seq);
    if (!pwriteFull(fd, info2.data() + 16, info2.size() - 16, 16)) {
        why = "cannot write the index file";
        return e4write;
    }
    if (cache) cache->generation = how.generation;
    forget.done = true;
    newEnd = end;
    return 0;
}

std::uint64_t cdxPageWrites() { return gPageWrites.load(std::memory_order_relaxed); }

}  // namespace xbase

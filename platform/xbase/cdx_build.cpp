#include "platform/xbase/cdx_build.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/system/fs.h"
#include "platform/xbase/cdx_layout.h"
#include "platform/xbase/positioned_io.h"

namespace xbase {

using namespace cdx;

namespace {

// Pages being laid out; `base` is where out[0] lies in the file.
struct Writer {
    std::string out;
    std::uint64_t base = 0;
    // A header that lies before this stretch of pages, written apart by the caller.
    std::string header;
    std::uint32_t alloc(size_t bytes) {
        const std::uint32_t at = static_cast<std::uint32_t>(base + out.size());
        out.append(bytes, '\0');
        return at;
    }
    size_t to(std::uint64_t at) const { return static_cast<size_t>(at - base); }
};

// Entries in a vector, in order.
struct EntryVector {
    const std::vector<IndexEntry>& v;
    size_t size() const { return v.size(); }
    const char* key(size_t i) const { return v[i].key.data(); }
    std::uint32_t rec(size_t i) const { return v[i].rec; }
};

// A tag's keys end to end, in the order given.
struct EntryKeys {
    const CdxTagKeys& t;
    size_t size() const { return t.order.size(); }
    const char* key(size_t i) const { return t.keys.data() + static_cast<size_t>(t.order[i]) * static_cast<size_t>(t.keyLen); }
    std::uint32_t rec(size_t i) const { return t.recs[t.order[i]]; }
};

// One index (the directory or a tag): pages appended to the writer, the header
// at `hdr` (among them, or in `w.header` when it lies before them).
template <class Entries>
void writeIndex(Writer& w, std::uint32_t hdr, const Entries& entries, int keyLen, char pad, std::uint8_t options,
                bool descending, const std::string& expr, const std::string& filter, int uniqueMode) {
    const size_t klen = static_cast<size_t>(keyLen);
    std::string& b = w.out;
    // ---- leaves ----
    struct PageRef { std::uint32_t at; bool any; size_t last; };
    std::vector<PageRef> level;
    std::uint32_t maxRec = 0;
    for (size_t i = 0; i < entries.size(); ++i) maxRec = std::max(maxRec, entries.rec(i));
    const int cntBits = bitsFor(klen);
    int recBits = bitsFor(maxRec);
    int nbytes = (recBits + 2 * cntBits + 7) / 8;
    if (nbytes < 3) nbytes = 3;
    recBits = nbytes * 8 - 2 * cntBits;
    if (recBits > 32) recBits = 32;
    const std::uint64_t recMask = recBits >= 32 ? 0xFFFFFFFFULL : ((1ULL << recBits) - 1);

    size_t i = 0;
    std::vector<std::uint32_t> leafPages;
    do {
        const std::uint32_t page = w.alloc(kPage);
        const size_t at = w.to(page);
        leafPages.push_back(page);
        size_t infoPos = at + 24;
        size_t dataEnd = at + kPage;
        unsigned count = 0;
        const char* prev = nullptr;
        while (i < entries.size()) {
            const char* key = entries.key(i);
            const size_t trail = trailingPad(key, klen, pad);
            size_t dup = 0;
            if (prev)
                while (dup < klen - trail && prev[dup] == key[dup]) ++dup;
            const size_t stored = klen - dup - trail;
            if (infoPos + static_cast<size_t>(nbytes) + stored > dataEnd) break;
            const std::uint64_t packed =
                entries.rec(i) | (std::uint64_t(dup) << recBits) | (std::uint64_t(trail) << (recBits + cntBits));
            for (int k = 0; k < nbytes; ++k) b[infoPos + static_cast<size_t>(k)] = static_cast<char>(packed >> (8 * k));
            infoPos += static_cast<size_t>(nbytes);
            dataEnd -= stored;
            std::memcpy(&b[dataEnd], key + dup, stored);
            prev = key;
            ++count;
            ++i;
        }
        putLe16(b, at, 2);
        putLe16(b, at + 2, count);
        putLe32(b, at + 12, 0);
        putLe16(b, at + 12, static_cast<unsigned>(dataEnd - infoPos));
        putLe32(b, at + 14, static_cast<std::uint32_t>(recMask));
        b[at + 18] = static_cast<char>((1u << cntBits) - 1);
        b[at + 19] = static_cast<char>((1u << cntBits) - 1);
        b[at + 20] = static_cast<char>(recBits);
        b[at + 21] = static_cast<char>(cntBits);
        b[at + 22] = static_cast<char>(cntBits);
        b[at + 23] = static_cast<char>(nbytes);
        level.push_back({page, count > 0, i - 1});
    } while (i < entries.size());
    for (size_t p = 0; p < leafPages.size(); ++p) {
        putLe32(b, w.to(leafPages[p]) + 4, p ? leafPages[p - 1] : kNone);
        putLe32(b, w.to(leafPages[p]) + 8, p + 1 < leafPages.size() ? leafPages[p + 1] : kNone);
    }
    // ---- interior levels ----
    const size_t per = std::max<size_t>(2, (kPage - 12) / (klen + 8));
    const std::string blankKey(klen, pad);
    while (level.size() > 1) {
        std::vector<PageRef> up;
        std::vector<std::uint32_t> pages;
        for (size_t s = 0; s < level.size(); s += per) {
            const size_t n = std::min(per, level.size() - s);
            const std::uint32_t page = w.alloc(kPage);
            const size_t at = w.to(page);
            pages.push_back(page);
            putLe16(b, at, 0);
            putLe16(b, at + 2, static_cast<unsigned>(n));
            for (size_t k = 0; k < n; ++k) {
                const size_t e = at + 12 + k * (klen + 8);
                const PageRef& below = level[s + k];
                std::memcpy(&b[e], below.any ? entries.key(below.last) : blankKey.data(), klen);
                putBe32(b, e + klen, below.any ? entries.rec(below.last) : 0);
                putBe32(b, e + klen + 4, below.at);
            }
            up.push_back({page, level[s + n - 1].any, level[s + n - 1].last});
        }
        for (size_t p = 0; p < pages.size(); ++p) {
            putLe32(b, w.to(pages[p]) + 4, p ? pages[p - 1] : kNone);
            putLe32(b, w.to(pages[p]) + 8, p + 1 < pages.size() ? pages[p + 1] : kNone);
        }
        level.swap(up);
    }
    // root flag
    const std::uint32_t root = level[0].at;
    putLe16(b, w.to(root), le16(b, w.to(root)) | 1);
    // ---- header ----
    const bool apart = hdr < w.base;
    if (apart) w.header.assign(1024, '\0');
    std::string& hb = apart ? w.header : w.out;
    const size_t h = apart ? 0 : w.to(hdr);
    putLe32(hb, h, root);
    putLe32(hb, h + 4, kNone);
    putLe16(hb, h + 12, static_cast<unsigned>(klen));
    hb[h + 14] = static_cast<char>(options);
    hb[h + 15] = 1;
    hb[h + 18] = static_cast<char>(uniqueMode);
    hb[h + 19] = pad == '\0' ? 'B' : 'C';
    putLe16(hb, h + 502, descending ? 1 : 0);
    const size_t exprLen = std::min<size_t>(expr.size(), 254);
    const size_t filterLen = std::min<size_t>(filter.size(), 254);
    std::memcpy(&hb[h + 512], expr.data(), exprLen);
    hb[h + 512 + exprLen] = '\0';
    std::memcpy(&hb[h + 512 + exprLen + 1], filter.data(), filterLen);
    hb[h + 512 + exprLen + 1 + filterLen] = '\0';
    putLe16(hb, h + 504, static_cast<unsigned>(exprLen + 1 + filterLen + 1));
    putLe16(hb, h + 506, static_cast<unsigned>(filter.empty() ? 0 : filterLen + 1));
    putLe16(hb, h + 510, static_cast<unsigned>(exprLen + 1));
}

std::uint8_t tagOptions(int unique, const std::string& filter) {
    return static_cast<std::uint8_t>(0x20 | (unique ? 0x01 : 0) | (filter.empty() ? 0 : 0x08));
}

std::string directoryKey(const std::string& name) {
    std::string k = name.substr(0, 10);
    k.resize(10, ' ');
    return k;
}

// The directory (header and pages) for tags by name, with where each tag's
// header lies; `headerAt` empty sizes it (the largest offsets).
std::string directoryImage(const std::vector<std::string>& names, const std::map<std::string, std::uint32_t>& headerAt) {
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    std::vector<IndexEntry> dir;
    for (const std::string& n : sorted) {
        auto it = headerAt.find(n);
        dir.push_back({directoryKey(n), it == headerAt.end() ? 0xFFFFFFF0u : it->second});
    }
    Writer head;
    head.alloc(1024);
    writeIndex(head, 0, EntryVector{dir}, 10, ' ', 0xE0, false, "", "", 0);
    return std::move(head.out);
}

}  // namespace

std::string cdxBuild(const std::vector<const CdxTagImage*>& tags, const std::vector<bool>& binaryKeys,
                     std::uint32_t recCount, std::uint64_t generation) {
    // The directory's pages come first, then every tag; the directory needs the
    // tags' header offsets, so it is sized first and written last.
    std::vector<std::string> names;
    for (const CdxTagImage* t : tags) names.push_back(t->name);
    const size_t dirBytes = directoryImage(names, {}).size();
    std::map<std::string, std::uint32_t> headerAt;
    Writer body;
    body.out.assign(dirBytes, '\0');
    // Every tag's header right after the directory, so that an open reads them
    // with it; each tag's pages after those.
    std::vector<std::uint32_t> headers;
    for (size_t t = 0; t < tags.size(); ++t) headers.push_back(body.alloc(1024));
    for (size_t t = 0; t < tags.size(); ++t) {
        const CdxTagImage& tg = *tags[t];
        const std::uint32_t hdr = headers[t];
        headerAt[tg.name] = hdr;
        writeIndex(body, hdr, EntryVector{tg.entries}, tg.keyLen, binaryKeys[t] ? '\0' : ' ', tagOptions(tg.unique, tg.filter),
                   tg.descending, tg.expr, tg.filter, tg.unique);
    }
    const std::string head = directoryImage(names, headerAt);
    std::string out = std::move(body.out);
    std::memcpy(out.data(), head.data(), std::min(head.size(), dirBytes));
    putEngineBytes(out, recCount, generation, out.size(), 0);
    return out;
}

struct CdxFileWriter::Impl {
    sys::AtomicFile file;
    std::vector<std::string> names;
    std::map<std::string, std::uint32_t> headerAt;
    size_t dirBytes = 0;
    std::uint64_t end = 0;
    bool failed = false;
};

CdxFileWriter::CdxFileWriter() : impl_(std::make_unique<Impl>()) {}
CdxFileWriter::~CdxFileWriter() = default;  // the temporary goes with an unfinished file

int CdxFileWriter::begin(const std::string& path, const std::vector<std::string>& names) {
    impl_->names = names;
    impl_->dirBytes = directoryImage(names, {}).size();
    // The tags' headers follow the directory (see cdxBuild), their pages after.
    impl_->end = impl_->dirBytes + 1024 * names.size();
    if (!openLockedTemporary(impl_->file, path)) return e4write;
    return 0;
}

int CdxFileWriter::add(const CdxTagKeys& tag) {
    if (impl_->failed || !impl_->file.IsOpen()) return e4write;
    const auto slot = std::find(impl_->names.begin(), impl_->names.end(), tag.name);
    if (slot == impl_->names.end() || impl_->headerAt.count(tag.name)) return e4write;
    const std::uint32_t hdr = static_cast<std::uint32_t>(impl_->dirBytes + 1024 * static_cast<size_t>(slot - impl_->names.begin()));
    Writer w;
    w.base = impl_->end;
    writeIndex(w, hdr, EntryKeys{tag}, tag.keyLen, tag.binary ? '\0' : ' ', tagOptions(tag.unique, tag.filter), tag.descending,
               tag.expr, tag.filter, tag.unique);
    if (!io::pwriteAll(impl_->file.Fd(), w.out.data(), w.out.size(), static_cast<off_t>(w.base)) ||
        !io::pwriteAll(impl_->file.Fd(), w.header.data(), w.header.size(), static_cast<off_t>(hdr))) {
        impl_->failed = true;
        return e4write;
    }
    impl_->headerAt[tag.name] = hdr;
    impl_->end += w.out.size();
    return 0;
}

int CdxFileWriter::finish(std::uint32_t recCount, std::uint64_t generation) {
    if (impl_->failed || !impl_->file.IsOpen() || impl_->headerAt.size() != impl_->names.size()) return e4write;
    std::string head = directoryImage(impl_->names, impl_->headerAt);
    if (head.size() > impl_->dirBytes) return e4write;
    head.resize(impl_->dirBytes, '\0');
    putEngineBytes(head, recCount, generation, impl_->end, 0);
    if (!io::pwriteAll(impl_->file.Fd(), head.data(), head.size(), 0)) return e4write;
    return impl_->file.Commit() ? 0 : e4write;
}

}  // namespace xbase

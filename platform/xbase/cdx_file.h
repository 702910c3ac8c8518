// The compound index file (.cdx) in the compact layout: a tag directory (itself
// a small index of tag names pointing at each tag's header), and per tag a
// 1024-byte header (root, free page list, key length, options, order, key and
// filter expressions) with interior pages and compressed leaf pages of 512
// bytes. A free page holds the next free page at its offset 4.
//
// Engine bytes in the directory header's reserved area: offset 16 holds 1 while
// the file does not match its table (changes not yet written, or a writer died),
// 17..19 "TXI", 20..23 the table's record count when the file was written,
// 24..31 a generation number that grows with every rewrite or change of pages
// in place (readers in other processes reload when it changes), 32..39 and
// 40..47 the start and end of the change journal, 48..55 the page-write
// sequence: odd while a writer changes pages in place, even otherwise, and
// different after every such change.
// Readers take pages without a lock and trust what they read only when the
// sequence was even before and unchanged after.
//
// The change journal: shared writers do not rewrite the file for each record;
// they append the key changes after the pages and move the journal end. Each
// entry: op (1 insert, 2 remove), tag-name length, key length (LE16), record
// (LE32), the tag name, the key. Readers apply what lies between the point they
// reached and the end. A rewrite folds the journal into the pages, and so
// does a change of pages in place (the journal's bytes then lie unused
// between pages, and the journal starts again after the new end).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/xbase/tag4.h"

namespace xbase {

class MappedFile;

// What a tag's header holds.
struct CdxTagDescription {
    std::string name;
    std::string expr, filter;
    int unique = 0;
    bool descending = false;
    int keyLen = 0;
    bool binary = false;  // keys padded with NUL
};

struct CdxTagImage : CdxTagDescription {
    std::vector<IndexEntry> entries;  // ascending by (key, rec)
    std::uint32_t headerAt = 0;       // offset of the tag's header (read from the file)
};

struct CdxInfo {
    bool dirty = false;
    bool ours = false;       // written by this engine
    std::uint32_t recCount = 0;
    std::uint64_t generation = 0;
    std::uint64_t journalStart = 0, journalEnd = 0;
    std::uint64_t pageSeq = 0;  // odd while pages are being changed in place
};

struct CdxChange {
    bool insert = true;
    std::string tag;
    std::string key;
    std::uint32_t rec = 0;
};
// Encodes changes as journal entries.
std::string cdxJournalEncode(const std::vector<CdxChange>& changes);
// Decodes journal bytes; false on a damaged entry.
bool cdxJournalDecode(const std::string& bytes, std::vector<CdxChange>& out);
// Appends journal bytes at `at` and then moves the journal end, clears the
// dirty byte and stores the record count, in that order. 0 or e4write.
int cdxJournalAppend(const std::string& path, std::uint64_t at, const std::string& bytes, std::uint32_t recCount);
// Reads bytes [from, to) of the file. False when they are not there.
bool cdxReadRange(const std::string& path, std::uint64_t from, std::uint64_t to, std::string& out);

// Parses a whole file image. 0, or e4index with a reason in `why`.
int cdxParse(const std::string& image, std::vector<CdxTagImage>& tags, CdxInfo& info, std::string& why);
// Reads the file header, the tag directory and each tag's header through an
// open file, leaving the tags' pages unread (`entries` stay empty). pagesEnd:
// where the pages end (the journal starts). 0, or e4index with a reason.
int cdxReadDirectory(int fd, std::vector<CdxTagImage>& tags, CdxInfo& info, std::uint64_t& pagesEnd, std::string& why);
// Reads one tag's entries from its pages. 0, or e4index with a reason.
int cdxReadTag(int fd, std::uint64_t pagesEnd, std::uint32_t headerAt, std::vector<IndexEntry>& out, std::string& why);
// Reads the pages of one index file on demand through a bounded cache (the
// least recently used page leaves first). The cache holds for one state of
// the file: the caller resets it when the page-write sequence moves.
class CdxPages {
public:
    explicit CdxPages(size_t maxPages = 4096);
    ~CdxPages();
    CdxPages(const CdxPages&) = delete;
    CdxPages& operator=(const CdxPages&) = delete;
    // Starts over on another file (fd < 0: none); the caller keeps fd open,
    // and may lend a mapping of it that pages are copied from.
    void reset(int fd, std::uint64_t pagesEnd, MappedFile* mapping = nullptr);
    // The first entry of the tag whose header is at headerAt that is at or
    // after `target` in (key, record) order: 0 found, 1 none, e4index (why set).
    int atOrAfter(std::uint32_t headerAt, const IndexEntry& target, IndexEntry& out, std::string& why);
    // The last entry before `target`: 0 found, 1 none, e4index (why set).
    int before(std::uint32_t headerAt, const IndexEntry& target, IndexEntry& out, std::string& why);
    // Reads from the file so far: a search that left it as it was answered
    // from the cache alone.
    std::uint64_t fetches() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Changes the pages of an index file in place, touching only the pages the
// key changes reach: a changed leaf is re-encoded, a full one split (new pages
// from the tag's free list or the end of the file), parents updated up to the
// root (a new root when the root splits), emptied pages returned to the free
// list, a leaf or interior page left nearly empty merged into a neighbour
// under the same parent, and a root left with one child replaced by it. A
// change journal at the end of the file is left behind (the caller passes its
// changes in `edits`, before its own): new pages go after it, and the journal
// bounds move past them. Everything is worked out before the first
// write; the page-write sequence is made odd, the pages are written and
// synced, `beforeClean` runs (the caller makes its records durable there: the
// index must never claim to be clean before they are), then the file header
// (record count, generation, journal bounds = the new end, sequence even
// again) is written with the dirty byte cleared. That header is not synced:
// until it reaches the disk the dirty byte, set and synced by the caller
// before, stands (a power loss then costs a rebuild, never a wrong index).
// Without `sync` the pages are not synced either (a caller whose records are
// in its record log: a log left behind sends the index to the repair path).
// The caller keeps readers in other processes from the lock they fall back
// on while this runs.
// 0; e4index (why set) when the pages do not allow it (nothing written);
// e4write when a write failed (the file may be half changed: still dirty).
//
// A writer that alone writes the file (its table open exclusively) passes
// the file open for writing and a page cache, which keeps the pages it read
// and wrote for the generation it gave the file: the next change takes them
// from there. With `expect` the file must still have that generation and
// end (e4index otherwise, nothing written).
struct CdxTagEdit {
    std::uint32_t headerAt = 0;
    std::vector<std::pair<bool, IndexEntry>> changes;  // true insert, false remove; in order
};
struct CdxPageCache {
    std::uint64_t generation = 0;
    std::unordered_map<std::uint32_t, std::string> pages;  // by offset: pages, and tags' header heads
    void clear() { generation = 0; pages.clear(); }
};
struct CdxPageUpdate {
    std::uint32_t recCount = 0;
    std::uint64_t generation = 0;  // the file's generation once changed
    std::function<bool()> beforeClean;
    bool sync = true;
    int fd = -1;  // the file open for reading and writing; -1: opened by its path
    CdxPageCache* cache = nullptr;
    bool expect = false;
    std::uint64_t expectGeneration = 0, expectEnd = 0;
};
int cdxUpdatePages(const std::string& path, const std::vector<CdxTagEdit>& edits, const CdxPageUpdate& how,
                   std::uint64_t& newEnd, std::string& why);
// Index pages written in place by this process so far.
std::uint64_t cdxPageWrites();

// Index pages read from files by this process so far (directory, interior and leaf pages).
std::uint64_t cdxPageReads();
// Reads of index pages this process made again because a writer in another
// process changed the pages meanwhile, and reads that waited for such a
// writer to finish; the engine counts them through the note functions.
std::uint64_t cdxReadRetries();
std::uint64_t cdxReadWaits();
void cdxNoteReadRetry();
void cdxNoteReadWait();
// The engine bytes at the start of the directory header.
constexpr std::size_t kCdxInfoBytes = 56;
void cdxInfoFromBytes(const char* bytes, CdxInfo& info);
// Reads only the engine bytes of the directory header. False when unreadable.
bool cdxReadInfo(const std::string& path, CdxInfo& info);
// The same through an open file, with where its pages end (the journal's
// start, or the file's length). False when unreadable.
bool cdxReadState(int fd, CdxInfo& info, std::uint64_t& pagesEnd);
// Sets or clears the dirty byte in place (flushed to disk unless told not
// to). 0 or e4write.
int cdxSetDirty(const std::string& path, bool dirty, bool sync = true);
int cdxSetDirty(int fd, bool dirty, bool sync);

// Writes a file through a temporary beside it (".<name>.tmpXXXXXX", locked
// while it exists), fsync, rename and a sync of the folder, so readers see the
// old or the new file, never a part. 0 or e4write.
int replaceFileAtomically(const std::string& path, const std::string& bytes);
// Removes the temporaries of that file a writer left when it died mid-write:
// names of exactly that pattern beside it that no live writer holds locked.
// Folders whose entries have not changed since this process last swept them
// are not read again.
void cdxRemoveOrphanTemporaries(const std::string& path);

}  // namespace xbase

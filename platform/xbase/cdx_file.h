// The compound index file (.cdx) in the compact layout: a tag directory (itself
// a small index of tag names pointing at each tag's header), and per tag a
// 1024-byte header (root, key length, options, order, key and filter
// expressions) with interior pages and compressed leaf pages of 512 bytes.
//
// Engine bytes in the directory header's reserved area: offset 16 holds 1 while
// the file does not match its table (changes not yet written, or a writer died),
// 17..19 "TXI", 20..23 the table's record count when the file was written,
// 24..31 a generation number that grows with every rewrite (readers in other
// processes reload when it changes), 32..39 and 40..47 the start and end of the
// change journal.
//
// The change journal: shared writers do not rewrite the file for each record;
// they append the key changes after the pages and move the journal end. Each
// entry: op (1 insert, 2 remove), tag-name length, key length (LE16), record
// (LE32), the tag name, the key. Readers apply what lies between the point they
// reached and the end. A rewrite folds the journal into the pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/xbase/data4.h"

namespace xbase {

struct CdxTagImage {
    std::string name;
    std::string expr, filter;
    int unique = 0;
    bool descending = false;
    int keyLen = 0;
    std::vector<IndexEntry> entries;  // ascending by (key, rec)
};

struct CdxInfo {
    bool dirty = false;
    bool ours = false;       // written by this engine
    std::uint32_t recCount = 0;
    std::uint64_t generation = 0;
    std::uint64_t journalStart = 0, journalEnd = 0;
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

// Builds the whole file image. binaryKeys[i]: tag i pads keys with NUL (not blanks).
std::string cdxBuild(const std::vector<const CdxTagImage*>& tags, const std::vector<bool>& binaryKeys,
                     std::uint32_t recCount, std::uint64_t generation);
// Parses a whole file image. 0, or e4index with a reason in `why`.
int cdxParse(const std::string& image, std::vector<CdxTagImage>& tags, CdxInfo& info, std::string& why);
// Reads only the engine bytes of the directory header. False when unreadable.
bool cdxReadInfo(const std::string& path, CdxInfo& info);
// Sets or clears the dirty byte in place (flushed to disk). 0 or e4write.
int cdxSetDirty(const std::string& path, bool dirty);

// Writes a file through a temporary beside it, fsync, rename and a sync of the
// folder, so readers see the old or the new file, never a part. 0 or e4write.
int replaceFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace xbase

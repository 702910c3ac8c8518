// Tables ("data"): the files, the cursor, records, seeks, locks and the
// whole-table operations. Fields are in field4.h, tags in tag4.h.
//
// Files: a Visual FoxPro table (.dbf, header byte 0x30 with the 263-byte
// backlink), its memo file (.fpt) and its compact compound production index
// (.cdx). Field types: B (double), C (text, wider than 255 through the
// decimals byte), I (4-byte integer), M (memo text), X (memo bytes), W (wide
// text, UTF-16LE), 7 and T (Julian day + milliseconds), D (date); L, N and F
// are read and written for older tables.
//
// Types that outside readers do not know are stored as a standard type with a
// marker in the reserved bytes 24..27 of the field descriptor, so our letter
// survives a round trip:
//   byte 24 = our type letter ('7', 'X' or 'W'; 0 for standard types)
//   byte 25 = attribute (195 auto-increment, 200 automatic time stamp, 0)
//   bytes 26..27 = "TX" (marker signature)
//   '7' is stored as 'T' (same 8-byte layout), 'X' as 'M' with the binary
//   flag 0x04, 'W' as 'C' with the binary flag 0x04 (UTF-16LE bytes).
// Auto-increment uses the standard descriptor flag 0x0C with the next value in
// bytes 19..22 and the step in byte 23.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/code4.h"
#include "platform/xbase/expr4.h"
#include "platform/xbase/field4.h"
#include "platform/xbase/record_log.h"
#include "platform/xbase/tag4.h"
#include "platform/xbase/xbase_codes.h"

namespace xbase {

class MemoFile;
class MappedFile;
struct CdxPageCache;
class CdxPages;
struct CdxChange;
struct CdxInfo;
struct CdxTagDescription;

class Data4 {
public:
    Data4();
    Data4(Code4& code, const char* name);
    ~Data4();
    Data4(const Data4&) = delete;
    Data4& operator=(const Data4&) = delete;

    // Opens "<name>.dbf" (the extension may be given) with its memo and
    // production index. 0; 70 when a file cannot be opened (also while another
    // holds it exclusively, or after a crash left the index untrusted); -200
    // for a damaged header; other negatives.
    int open(Code4& code, const char* name);
    // Creates the files (name null or createTemp set: a temporary table removed
    // at close) and leaves the table open. 0 or a negative error.
    int create(Code4& code, const char* name, const Field4info& fields, const Tag4info* tags = nullptr);
    int close();
    bool isValid() const { return open_; }

    const char* alias() const { return alias_.c_str(); }
    void alias(const char* a) { alias_ = a ? a : ""; }
    const std::string& fileName() const { return dbfPath_; }
    Code4& codeBase() const { return *code_; }

    // ---- position ----
    long recCount();
    long recNo() const { return recNo_; }
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    int top();
    int bottom();
    int skip(long n = 1);
    int go(long rec);

    // ---- records ----
    int deleted() const;
    // Mark or unmark the current record as deleted: 0, or e4lock / e4write
    // when the change is refused (enforced locking, read-only table).
    int deleteRec();
    int recall();
    int blank();
    int appendStart(int useMemoEntries = 0);
    int append();
    int appendBlank();
    // Writes the current record's changes. e4lock when a change of this
    // record was refused for want of a lock since it was read (the change is
    // not in the record, so the write must not answer success). A write
    // refused for a lock (r4locked) keeps the change for another write();
    // moving, unlocking or closing then drops it unwritten.
    int write(long rec = -1);
    int changed() const { return changed_ ? 1 : 0; }
    int flush();
    int pack();
    int zap(long first = 1, long last = 1000000000L);
    int memoCompress();
    int reindex();
    // Rewrites the table with the fields added at the end (exclusive or locked).
    int fieldsAdd(const Field4info& fields);
    // Copy of the table under a new name: live records only, memo file
    // compacted, indexes rebuilt. blockSizeKB is advisory (0 = 32).
    int copyTable(const char* name, int blockSizeKB = 0);
    // Replaces the production index with the given tags, built from the records.
    int indexCreate(const Tag4info& tags);

    int optimize(int v) { optimizeRead_ = v; return 0; }
    int optimizeWrite(int v) { optimizeWrite_ = v; return 0; }

    // ---- locks ----
    int lock(long rec);
    int lockAll();
    // Writes a pending change of the current record (also when the table is
    // open exclusively, as moving the cursor would), saves the index changes
    // kept back under the table lock, and releases every lock.
    int unlock();
    bool lockTest(long rec) const;

    // ---- tags and seeks ----
    int select(const char* tagName = nullptr);  // null = record order; 80 for an unknown tag
    int select(const Tag4& tag);
    Tag4 tagSelected();
    int numTags() const { return static_cast<int>(tags_.size()); }
    Tag4 tag(int i);
    // Seek on the selected tag: 0 found, 2 after (positioned on the next key),
    // 3 eof, 80 no tag selected. Text keys compare over the text's length.
    int seek(const char* text);
    int seek(const char* bytes, int len);
    int seek(double value);
    // Next record with the same key (or key prefix) as the last seek text.
    int seekNext(const char* text);
    int seekNext(double value);

    // ---- fields ----
    int numFields() const { return static_cast<int>(fields_.size()); }
    int fieldNumber(std::string_view name) const;  // 1-based, 0 if none
    Field4info fieldInfo() const;
    Tag4info tagInfo() const;

    // ---- auto-increment ----
    double autoIncrementNext() const;
    int autoIncrementSet(double next);
    void autoIncrementDisable() { autoIncDisabled_ = true; autoStampDisabled_ = true; }

    // ---- internals used by fields, tags and expressions ----
    const FieldDesc& fieldDesc(int i) const { return fields_[static_cast<size_t>(i)]; }
    char* record() { return rec_.data(); }
    const char* record() const { return rec_.data(); }
    void markChanged() { changed_ = true; }
    int fieldCheckWrite();  // lock enforcement before a field change: 0 or e4lock
    const std::string& memoValue(int field) const;
    int memoSet(int field, std::string bytes);  // 0 or the refusal of fieldCheckWrite
    std::vector<std::unique_ptr<TagData>>& tagList() { return tags_; }
    // Reads the tag's entries from the index file if not yet done. 0 or e4index.
    int tagReady(const TagData& t) const;
    // Parses the tag's expressions if not yet done (a tag read from the index
    // file is parsed when first used). 0 or the parse error.
    int tagParsed(const TagData& t) const;
    int allTagsParsed() const;
    // Visits the tag's entries in (key, record) order from the first at or
    // after `from` while `visit` answers true. 0 or a negative error.
    int tagWalk(const TagData& t, const IndexEntry& from, const std::function<bool(const IndexEntry&)>& visit) const;
    int tagSeek(TagData& t, const std::string& key, bool partial, std::uint32_t* recOut) const;
    int seekEntry(const TagData& t, const std::string& key, bool partial, IndexEntry& at) const;
    std::string seekKeyForText(const TagData& t, const char* text, int len, bool& partial, int& err) const;

private:
    friend class Code4;
    int openFiles(Code4& code, const std::string& path, bool creating);
    int readHeader();
    int writeHeader();
    int writeFieldDescriptors();
    int readRecord(long rec);
    int flushRecord();
    int writeRecordNow(bool appending);
    // Takes over openedFd (the index file, opened already); infoOut: its engine bytes as read.
    int loadIndex(int openedFd = -1, CdxInfo* infoOut = nullptr);
    int saveIndex(bool force);
    int savePages();  // 0 done; otherwise the caller rewrites the whole file
    int markIndexDirty();
    int refreshShared(bool holdingWriters = false);
    int refreshSharedState(bool holdingWriters);
    void readSharedHeader();  // the header and record count as the table file holds them now
    int loadTag(TagData& t);
    int loadAllTags();
    void closeIndexFile();
    void openPages();
    int applyChanges(const std::vector<CdxChange>& changes);
    int appendJournal(const std::vector<CdxChange>& changes);
    int buildTags(const std::vector<TagData*>& tags);  // in memory (the tags read whole)
    // Writes the index file with these tags anew from the records. 0, r4unique or an error.
    int writeIndexFromRecords(const std::vector<TagData*>& tags);
    int describeTag(const Tag4infoItem& item, std::unique_ptr<TagData>& out);
    CdxTagDescription fileDescription(const TagData& t) const;
    int buildTagInfo(const Tag4infoItem& item, std::unique_ptr<TagData>& out);
    bool keysFor(TagData& t, std::string& key);
    int positionOnEntry(const IndexEntry& e);
    int recordRead(long rec);
    void recordCurrent(long rec);
    int readyToSeek();
    int seekTo(const std::string& key, bool partial);
    void notePosition();
    const IndexEntry& currentPosition();
    bool onPages(const TagData& t) const;
    int pageFind(const TagData& t, bool before, const IndexEntry& target, IndexEntry& out) const;
    int pageFindRaw(const TagData& t, bool before, const IndexEntry& target, IndexEntry& out, std::string& why) const;
    int memoryFind(const TagData& t, bool before, const IndexEntry& target, IndexEntry& out) const;
    // Runs `read` (a read of the index pages through cdxFd_) so that its answer
    // never comes from pages a writer in another process is changing: the
    // page-write sequence must be even before and the same after, else the
    // cached pages go and the read is made again; after a few tries it waits
    // for the writer under a read lock. Answers the read's answer, or
    // kRebuiltInMemory when a writer stopped halfway and the tags were built
    // from the records instead (the caller answers from memory). A read
    // through the page cache (`cached`) that took no page from the file needs
    // no check after it: what the cache holds was checked when it was read,
    // and the sequence has not moved since.
    static constexpr int kRebuiltInMemory = 1000;
    int readPagesConsistently(const std::function<int(std::string& why)>& read, std::string& why, bool cached = false) const;
    bool syncPages() const;  // reads the sequence and drops stale pages; false while it is odd
    bool pagesNeedCheck() const;
    int pageStep(long n);
    int moveInTag(long n);
    int eofPosition();
    int bofPosition();
    int lockByte(std::uint64_t start, std::uint64_t len, bool write, bool wait);
    void unlockByte(std::uint64_t start, std::uint64_t len);
    int lockRange(std::uint64_t start, std::uint64_t len, bool write);
    int lockIndexForWrite();
    int err(int code, const std::string& text) const;
    void resetMemoSlots();
    void unmapFile();
    // Positioned writes to the table file (noted for the next flush).
    bool writeData(const void* bytes, std::size_t n, off_t at);
    int syncData();  // the table and memo files written since the last sync reach the disk
    // ---- the record log (a table open exclusively for writing) ----
    bool logging() const { return exclusive_ && !readOnly_ && !temporary_ && !logDisabled_; }
    int logRecord(long rec, const std::vector<std::pair<int, std::uint32_t>>& autoNext);
    int writeRecordDirect(long rec, const std::vector<std::pair<int, std::uint32_t>>& autoNext);
    RecordLog::Table logTable() const;
    // The logged records reach the disk in the log (memos first), then go
    // into the table file. 0 or e4write.
    int settleRecords();
    // Everything reaches the table and index files and the log starts afresh.
    int checkpoint();
    bool logWantsCheckpoint() const;
    // Writes what a log left behind (a writer that stopped) into the table.
    int recoverFromLog();
    int truncateData(off_t length);
    // The index file's engine bytes as our tags' file holds them now (no
    // system call). False when they cannot be read.
    bool readCdxState(CdxInfo& info, std::uint64_t& pagesEnd) const;
    // True when neither the table's count nor the index our tags come from
    // changed since we last looked, so that a shared refresh has nothing to do.
    bool sharedStateUnchanged();
    std::int64_t lastPathCheck_ = 0;  // coarse clock milliseconds
    int withTableLock(int (Data4::*op)());
    int packLocked();
    int compactRecords(long fromRecord, long placed);
    int finishInterruptedPack();
    bool packMarked() const;
    int memoCompressLocked();
    int appendCopy(Data4& target, const std::string& record);
    int zapLocked(long first, long last);
    int zapRange();
    long zapFirst_ = 1, zapLast_ = 0;

    Code4* code_ = nullptr;
    bool open_ = false;
    bool exclusive_ = false;
    bool readOnly_ = false;
    bool temporary_ = false;
    std::string alias_;
    std::string base_;  // path without extension
    std::string dbfPath_, fptPath_, cdxPath_;
    int fd_ = -1;
    std::unique_ptr<MemoFile> memo_;

    std::vector<FieldDesc> fields_;
    std::uint8_t headerBytes_[32] = {};
    int headerLen_ = 0;
    int recordLen_ = 0;
    long recCount_ = 0;

    std::string rec_, diskRec_;
    // Read mappings: the table file (records and header), and the index file
    // our tags come from (its change bytes and its pages).
    std::unique_ptr<MappedFile> dbfMap_, cdxHead_;
    bool dataUnsynced_ = false;  // written since the last flush
    bool indexUnsynced_ = false; // index pages or header written without a sync (logging)
    std::unique_ptr<RecordLog> log_;
    bool logDisabled_ = false;  // the log's name is held by another handle
    std::map<long, std::string> pending_;  // logged records not yet in the table file
    long fileRecCount_ = 0;                 // the record count the table file's header holds
    std::uint64_t fileDevice_ = 0, fileInode_ = 0;  // the table file, as the open found it
    long recNo_ = 0;
    bool eof_ = true, bof_ = true;
    bool changed_ = false;
    bool appending_ = false;
    bool lockRefused_ = false;  // a change of the current record was refused under enforced locking
    bool writeRefused_ = false; // the last write of the current record's change was refused
    void dropChange();          // the buffer back to the record as the table holds it
    struct MemoSlot { bool loaded = false; bool changed = false; std::string bytes; };
    mutable std::vector<MemoSlot> memoSlots_;  // one per field
    std::vector<size_t> memoFields_;            // the memo fields among them

    std::vector<std::unique_ptr<TagData>> tags_;
    TagData* selected_ = nullptr;
    IndexEntry pos_;        // last position in the selected tag
    bool posPending_ = false;  // pos_ is the current record's, not worked out yet
    bool hasIndex_ = false; // a production index exists
    bool indexDirty_ = false;      // in-memory index differs from the file
    bool indexDirtyOnDisk_ = false;
    // The pages on disk plus each tag's `unsaved` changes give the tags (false
    // after a rebuild, a pack or zap, or when the file was left dirty).
    bool unsavedComplete_ = false;
    size_t unsavedCount_ = 0;  // changes in all tags' `unsaved`
    size_t unsavedLimit() const;  // beyond it a flush rewrites the whole file
    std::uint64_t cdxGen_ = 0;  // generation of the index file our tags came from
    std::uint64_t cdxJournalStart_ = 0, cdxJournalEnd_ = 0;  // change journal read up to its end
    int cdxFd_ = -1;                 // the index file our unread tags come from
    // Open exclusively: the index file open for writing, and the pages our
    // changes in place last read and wrote (both go with the file).
    int cdxWriteFd_ = -1;
    std::unique_ptr<CdxPageCache> cdxWriteCache_;
    int indexWriteFd();
    std::uint64_t cdxPagesEnd_ = 0;  // end of its pages
    std::unique_ptr<CdxPages> cdxPages_;  // page cache over cdxFd_
    mutable std::uint64_t pageSeq_ = 0;    // page-write sequence the cached pages belong to
    mutable bool pageSeqKnown_ = false;
    mutable bool pageCacheStale_ = false;  // a read met a change: the cached pages may be torn
    IndexEntry stepFrom_, stepTo_;  // a step's bound and answer, their room kept from step to step
    std::string lastSeekKey_;
    bool lastSeekPartial_ = false;

    std::set<long> lockedRecs_;
    bool tableLocked_ = false;
    bool autoIncDisabled_ = false, autoStampDisabled_ = false;
    int optimizeRead_ = OPT4EXCLUSIVE, optimizeWrite_ = OPT4EXCLUSIVE;
    int memoBlockSize_ = 512;
    bool memoCompress_ = false;
};

// C-style names used by callers that transliterate the kit's calls.
inline int d4top(Data4& d) { return d.top(); }
inline int d4bottom(Data4& d) { return d.bottom(); }
inline int d4skip(Data4& d, long n) { return d.skip(n); }
inline long d4recCount(Data4& d) { return d.recCount(); }
inline int d4pack(Data4& d) { return d.pack(); }
inline const char* d4alias(const Data4& d) { return d.alias(); }
inline int d4tagSelect(Data4& d, const Tag4* t) { return t && t->isValid() ? d.select(*t) : d.select(nullptr); }

}  // namespace xbase

// The base of every catalog table kept on disk: one xBase table (data file,
// production index and memo file) in the catalog folder, with the standard id
// field, time-stamp field and id tags, opening with repair, optimistic edits
// and the mapping of kit answers to catalog result codes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/engine/db_codes.h"
#include "catalog/engine/db_timestamp.h"
#include "platform/xbase/code4.h"
#include "platform/xbase/data4.h"
#include "platform/xbase/relate4.h"
#include "platform/xbase/xbase_codes.h"

namespace cat {

class CDBContext;
class CQueryResultQueue;

// Progress of a long operation: shows the text, advances by count steps and
// answers non-zero to go on, 0 when the user cancelled.
class IProgress {
public:
    virtual ~IProgress() = default;
    virtual int Step(const std::string& text, int count) = 0;
};

// Import mode bit: records that already have a match are left as they are.
inline constexpr unsigned DB_IMPORT_KEEP_MATCHES = 0x1;

// Create flags.
inline constexpr unsigned DB_CREATE_NO_ID = 0x01;
inline constexpr unsigned DB_CREATE_ID_NO_AUTOINC = 0x02;
inline constexpr unsigned DB_CREATE_NO_TS = 0x04;
inline constexpr unsigned DB_CREATE_TS_NO_AUTO = 0x08;
inline constexpr unsigned DB_CREATE_MEMO_BLOCK_64 = 0x10;
inline constexpr unsigned DB_CREATE_MEMO_COMPRESS = 0x20;
inline constexpr unsigned DB_CREATE_ID_NOT_UNIQUE = 0x40;

class CDBTableBase {
public:
    explicit CDBTableBase(CDBContext* core) : core_(core) {}
    virtual ~CDBTableBase();
    CDBTableBase(const CDBTableBase&) = delete;
    CDBTableBase& operator=(const CDBTableBase&) = delete;

    // ---- the table contract ----
    virtual const char* TableName() const = 0;
    virtual const char* IDFieldName() const = 0;
    virtual unsigned CreateFlags() const { return 0; }
    // Adds this table's own fields (the id and "TS" are added by the base).
    virtual void DescribeFields(xbase::Field4info& fields) const = 0;
    // Adds this table's own tags (the id tags are added by the base).
    virtual void DescribeIndexTags(xbase::Tag4info& tags) const { (void)tags; }
    // Follow-up after a successful open.
    virtual int AfterOpen() { return DB_OK; }
    // Default records of a new catalog.
    virtual int Initialize() { return DB_OK; }

    int Create() { return CreateTableFiles(TableName(), CreateFlags()); }
    int Open(int rebuild) { int rc = FixDBFIsFileAccessible(TableName(), rebuild); return rc == DB_OK ? AfterOpen() : rc; }
    int Close();
    bool IsOpen() const { return data_ && data_->isValid(); }

    int CreateTableFiles(const char* name, unsigned flags);
    int CreateFromInfo(const char* idField, xbase::Field4info* fields, xbase::Tag4info* tags, const char* name, unsigned flags);
    int FixDBFIsFileAccessible(const char* name, int rebuild);
    int FixDBFHeader(const std::string& dbfPath);
    int FixDBFIndex(const std::string& dbfPath);
    int PackTableFile(const std::string& dbfPath);

    int MapKitResult(int kit);
    int FindID(std::int64_t id, int& found, bool position);
    int CheckReferencedID(std::int64_t id);
    int DeleteRecordByID(std::int64_t id);
    int RecallRecordByID(std::int64_t id);
    // Buffers the table for an optimisation window and, with the lock flag,
    // queues a whole-table lock in the kit context (taken by the connection).
    int BeginOptimize(bool lock);
    int EndOptimize();
    bool IsOptimized() const { return optimized_; }
    int Pack();
    int Reindex();
    int Flush();
    int GetRecordCount(bool fast, long& count);

    // ---- field access on the current record ----
    xbase::Field4* GetField(std::string_view name);
    xbase::Field4memo* GetMemoField(std::string_view name);
    bool HasField(std::string_view name) { return GetField(name) || GetMemoField(name); }
    // The index tags of the open table, by name in the index's order (filled
    // with the fields). GetTag gives a tag of that name, looked up again
    // without surrounding white space when not found; invalid when none.
    const std::vector<std::string>& TagNames() const { return tagNames_; }
    xbase::Tag4 GetTag(const std::string& name);
    // A field looked up by name once and kept until the table's fields are
    // bound again (an open, a reopen or a close): rows read in a loop go
    // straight to their fields.
    struct FieldRef {
        explicit FieldRef(const char* n) : name(n) {}
        const char* name;
        xbase::Field4* field = nullptr;
        std::uint64_t bound = 0;
    };
    xbase::Field4* GetField(FieldRef& ref) {
        if (ref.bound != bindCount_) {
            ref.field = GetField(ref.name);
            ref.bound = bindCount_;
        }
        return ref.field;
    }
    std::int64_t GetIDField(FieldRef& ref) { return IDOf(GetField(ref)); }
    int GetIntField(FieldRef& ref) { return IntOf(GetField(ref)); }
    std::string GetFieldText(FieldRef& ref) { return TextOf(GetField(ref)); }
    CDBTimestamp GetTimeStampField(FieldRef& ref) { return TimeStampOf(GetField(ref)); }
    std::int64_t GetIDField(const char* name);
    void SetIDField(const char* name, std::int64_t value);
    int GetIntField(const char* name);
    void SetIntField(const char* name, int value);
    void SetSmallIntField(const char* name, signed char value) { SetIntField(name, value); }
    double GetDoubleField(const char* name);
    void SetDoubleField(const char* name, double value);
    std::string GetFieldText(const char* name);
    void SetFieldText(const char* name, const std::string& text);
    std::string GetMemoText(const char* name);
    void SetMemoText(const char* name, const std::string& text);
    CDBTimestamp GetTimeStampField(const char* name = "TS");
    int SetTimeStampField(const char* name, CDBTimestamp t);
    // -1, 0 or 1: the given time against the current record's "TS".
    int CompareTimeStamp(CDBTimestamp t);
    // Time stamps have millisecond steps: before a rewrite, waits until the
    // clock has left the current row's millisecond, so the new "TS" always
    // differs from the one a stale reader holds.
    void WaitPastRowTimeStamp();

    // ---- locking ----
    int LockRecord(long rec);
    int LockTable();
    int UnlockRecord(int soFar);
    int WriteRecord();
    // Appends a blank row written by fill; when it went in, readBack runs on
    // the new row (its id and "TS" are set by then). The row's lock is
    // released before returning.
    template <class Fill, class ReadBack>
    int AppendFilledRow(Fill&& fill, ReadBack&& readBack) {
        if (!IsOpen()) return DB_TABLE_NOT_OPEN;
        int rc = MapKitResult(data_->appendStart());
        if (rc != DB_OK) return rc;
        data_->blank();
        fill();
        rc = MapKitResult(data_->append());
        if (rc == DB_OK) readBack();
        return UnlockRecord(rc);
    }
    template <class Fill>
    int AppendFilledRow(Fill&& fill) {
        return AppendFilledRow(fill, [] {});
    }
    // Finds the row of the id, locks it and makes it the current row, read
    // again under the lock: 1017 when the id is absent. On DB_OK the caller
    // ends with UnlockRecord.
    int LockRowByID(std::int64_t id);
    // LockRowByID for an optimistic edit: 1031 (lock released) when the row
    // was written since the stamp was read; otherwise waits past the row's
    // stamp, so the rewrite gets a new one.
    int LockRowForEdit(std::int64_t id, CDBTimestamp stamp);
    // An optimistic edit of the row of the id: LockRowForEdit, then fill
    // sets the row's fields and the row is written; when it went in,
    // readBack runs on it (its new "TS" is set by then) while the row is
    // still locked. The row's lock is released before returning.
    template <class Fill, class ReadBack>
    int EditFilledRow(std::int64_t id, CDBTimestamp stamp, Fill&& fill, ReadBack&& readBack) {
        int rc = LockRowForEdit(id, stamp);
        if (rc != DB_OK) return rc;
        fill();
        rc = WriteRecord();
        if (rc == DB_OK) readBack();
        return UnlockRecord(rc);
    }

    // Seeks on the selected tag (raw kit answers).
    int Seek(const std::string& key);
    int SeekNext(const std::string& key);
    int SeekID(std::int64_t id);
    int SeekNextID(std::int64_t id);
    int Select(const char* tag);
    // Selects the tag and visits the live rows whose key is the id, each as
    // the current row, until visit answers false. DB_OK when the run ended or
    // was stopped; a kit failure otherwise.
    template <class Visit>
    int VisitLiveRowsOfID(const char* tag, std::int64_t id, Visit&& visit) {
        const int rc = Select(tag);
        if (rc != DB_OK) return rc;
        int kit = SeekID(id);
        for (; kit == 0; kit = SeekNextID(id))
            if (!data_->deleted() && !visit()) return DB_OK;
        return kit == xbase::r4after || kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
    }
    // Reads every row, in id order, into the list: read fills a new record
    // from the current row and answers its key. DB_DUPLICATE_KEY when the
    // list refuses a key.
    template <class Rec, class List, class Read>
    int ReadAllRowsInto(List& list, Read&& read) {
        const int rc = Select("ID_ND_TAG");
        if (rc != DB_OK) return rc;
        int kit = data_->top();
        for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) {
            auto rec = std::make_unique<Rec>();
            const std::int64_t key = read(*rec);
            if (list.Add(key, std::move(rec)) != DB_OK) return DB_DUPLICATE_KEY;
        }
        return MapKitResult(kit);
    }
    // Selects the tag and visits the live rows whose key is the text (or
    // begins with it), each as the current row, until visit answers false.
    template <class Visit>
    int VisitLiveRowsOfKey(const char* tag, const std::string& key, Visit&& visit) {
        const int rc = Select(tag);
        if (rc != DB_OK) return rc;
        int kit = Seek(key);
        for (; kit == 0; kit = SeekNext(key))
            if (!data_->deleted() && !visit()) return DB_OK;
        return kit == xbase::r4after || kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
    }
    // Walks the keys of the tag, from the first at or after the prefix, while
    // they begin with it, without reading the rows: visit gets each key and
    // its row number until it answers false. A tag whose filter leaves out
    // deleted rows so yields live rows only.
    int WalkTagKeys(const char* tag, const std::string& prefix,
                    const std::function<bool(const std::string& key, long recNo)>& visit);
    // The same over the entries of one id in a tag on a numeric field.
    int WalkTagKeysOfID(const char* tag, std::int64_t id, const std::function<bool(long recNo)>& visit);
    // A kit query over this table in the order of the selected tag (none:
    // record order): visits every row where the expression is true, each as
    // the current row, until visit answers false. The expression's texts
    // must come from QuoteExpressionText.
    template <class Visit>
    int VisitQueryRows(const std::string& query, Visit&& visit) {
        if (!IsOpen()) return DB_TABLE_NOT_OPEN;
        xbase::Relate4set rel(*data_);
        rel.querySet(query.c_str());
        int kit = rel.top();
        for (; kit == 0; kit = rel.skip(1))
            if (!visit()) break;
        rel.free();
        return kit == 0 || kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
    }
    // "%s = %lld .AND. .NOT. DELETED()": the query of the live rows whose
    // field holds the id.
    static std::string IDQuery(const char* field, std::int64_t id);
    // The two ids as ten digits each: the key of a tag on
    // "STRZERO(a, 10) + STRZERO(b, 10)".
    static std::string PairKey10(std::int64_t a, std::int64_t b);
    // The expression of such a tag over the two fields.
    static std::string PairExpr10(const char* a, const char* b);
    // The number a key of a tag on a numeric field stands for.
    static double NumberOfKey(const std::string& key);
    // Whether the table counts the ids of new rows itself (a temporary copy
    // made to keep ids does not, nor a table whose counting is switched off
    // until it is opened again: its adds write the ids the records carry).
    bool CountsIDs();
    // The id of a source row in a merge id map, 0 when it has none.
    static std::int64_t MapMergedID(const std::map<std::int64_t, std::int64_t>& map, std::int64_t id);
    // Records the merge of a row: the id map gets source -> own unless it
    // holds a positive id for the source already.
    void NoteMerged(std::int64_t sourceId, std::int64_t ownId);
    // Walks the rows in id order to the first whose text field equals the
    // text, letter case ignored, and leaves it current; found tells whether
    // there was one.
    int FindRowByTextIgnoringCase(const char* field, const std::string& text, int& found);

    xbase::Data4* GetData4() { return data_.get(); }
    xbase::Code4& GetCode4();
    CDBContext* Core() const { return core_; }
    std::string FilePath(const char* name, const char* ext) const;

    // An xBase string literal of the text: double quotes inside are closed,
    // added as a one-character string and reopened.
    static std::string QuoteString(const std::string& text);
    static std::string QuoteExpressionText(const std::string& text) { return QuoteString(text); }

    // ---- whole-table operations ----
    // Appends a copy of the current record to the target (fields by name);
    // fix, when given, changes the target's new row before it is appended.
    int CopyRecordTo(CDBTableBase& target, const std::function<void()>& fix = {});
    // Appended records keep the ids and stamps written into them until reopened.
    int DisableAutoIncrement();
    // An empty table of the same fields and tags (plain id and "TS") at the path.
    int CopyStructure(const std::string& path, bool closeAfter);
    // The same, but the copy numbers its rows and stamps its writes itself:
    // the id field stays auto-increment and "TS" automatic.
    int CopyStructureKeepingIds(const std::string& path, bool closeAfter);
    // Copies the live records into the folder under the name (the table's own
    // when empty); with empty set, or no records, only the structure.
    int CopyTo(const std::string& folder, const char* fileName, IProgress* progress, bool empty);
    // Copies the live rows whose key in the tag is one of the ids (every
    // live row for an empty list) into the folder under the name, ids and
    // stamps kept, in id order; taken, when given, runs on each row copied
    // (the row current). The tag is one on a numeric field.
    int CopyRowsOfIDs(const char* tag, const std::vector<std::int64_t>& ids, const std::string& folder,
                      const std::string& name, IProgress* progress, const std::function<void()>& taken = {});
    // Empties this table and refills it from the source, ids and stamps kept.
    int CopyRecordsFrom(CDBTableBase& source, int step, CQueryResultQueue* queue);
    // Merges the same table of another catalog through the import hooks.
    int ImportFrom(CDBTableBase& source, unsigned short mode, IProgress* progress);
    // The merge of a whole catalog calls this on every table: the import
    // loop above unless the table has a merge of its own.
    virtual int MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) {
        return ImportFrom(other, flags, progress);
    }
    int ReportImportProgress(IProgress* progress);
    // The upkeep steps run over this table and then over its companion
    // tables; a pack first drops the companions' rows of the records it
    // removes for good.
    int Pack(int step, IProgress* progress);
    int CompressMemo(int step, IProgress* progress);
    int Reindex(int step, IProgress* progress);
    // Tables whose rows are keyed by this table's ids and that the upkeep
    // steps cover together with it (none by default).
    virtual std::vector<CDBTableBase*> CompanionTables() const { return {}; }
    int PoundTable(const char* tagName);
    int DeleteAll();

    // Import hooks of the table classes. The base matches nothing (1042).
    virtual int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId);
    virtual int UpdateFromImport(CDBTableBase& source, std::int64_t targetId, unsigned mode);
    virtual int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned mode);
    virtual int CanImport(CDBTableBase& source, int& ok);
    // Runs in the import loop for every source record the table accepted,
    // after the hooks, whatever they answered; the base does nothing.
    virtual void AfterImportRecord(CDBTableBase& source) { (void)source; }
    // Appends a copy of the source's current record; the base copies nothing.
    virtual int AppendCopyOf(CDBTableBase& source, std::int64_t& newId);
    // The usual AppendCopyOf: a copy of the source's current record, the new
    // record's id read back.
    int AppendCopyOfCurrent(CDBTableBase& source, std::int64_t& newId);

    // Source id to own id of the last import; -1 for a refused record.
    std::map<std::int64_t, std::int64_t> ImportIDMap;
    // The import map entry of a source id, 0 when there is none.
    std::int64_t MappedID(std::int64_t sourceId) const;

protected:
    int BindFields();
    // What the getters by name and by FieldRef answer for a field (0 or empty without one).
    static std::int64_t IDOf(const xbase::Field4* f);
    static int IntOf(const xbase::Field4* f);
    static std::string TextOf(const xbase::Field4* f);
    static CDBTimestamp TimeStampOf(const xbase::Field4* f);
    // The tag walk under the two above, after a seek that brought the table
    // up to date with other writers (kit is its answer).
    int walkSelectedTag(int kit, const std::string& prefix,
                        const std::function<bool(const std::string& key, long recNo)>& visit);
    int copyStructure(const std::string& path, bool closeAfter, bool keepAuto);
    void Unbind();

    CDBContext* core_;
    std::unique_ptr<xbase::Data4> data_;
    // By name; looked up without making a string of the name asked for.
    std::map<std::string, std::unique_ptr<xbase::Field4>, std::less<>> fields_;
    std::map<std::string, std::unique_ptr<xbase::Field4memo>, std::less<>> memos_;
    std::vector<std::string> tagNames_;
    std::uint64_t bindCount_ = 1;  // grows whenever the fields above are made anew or dropped
    bool optimized_ = false;
    bool explicitIds_ = false;  // DisableAutoIncrement: ids come from the records
};

}  // namespace cat

#include "catalog/engine/db_table_base.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "catalog/engine/db_context.h"
#include "platform/system/text.h"
#include "platform/xbase/expr4.h"

namespace cat {

namespace fs = std::filesystem;

CDBTableBase::~CDBTableBase() { Close(); }

xbase::Code4& CDBTableBase::GetCode4() { return *core_->Code4(); }

std::string CDBTableBase::FilePath(const char* name, const char* ext) const {
    std::string n = name ? name : "";
    if (!n.empty() && n[0] == '/') return n + "." + ext;
    return core_->Path() + n + "." + ext;
}

int CDBTableBase::MapKitResult(int kit) {
    if (kit == xbase::r4locked) return DB_LOCKED;
    if (kit == xbase::r4unique) return DB_DUPLICATE_KEY;
    if (kit == xbase::r4noTag) return DB_NO_TAG;
    if (kit < 0) return core_->CheckKitResult(kit);
    return DB_OK;
}

int CDBTableBase::Close() {
    Unbind();
    explicitIds_ = false;
    if (!data_) return DB_OK;
    int rc = DB_OK;
    if (data_->isValid()) rc = MapKitResult(data_->close());
    data_.reset();
    return rc;
}

void CDBTableBase::Unbind() {
    ++bindCount_;
    fields_.clear();
    memos_.clear();
    tagNames_.clear();
}

int CDBTableBase::BindFields() {
    Unbind();
    for (int i = 1; i <= data_->numFields(); ++i) {
        const xbase::FieldDesc& d = data_->fieldDesc(i - 1);
        if (d.isMemo()) {
            auto f = std::make_unique<xbase::Field4memo>(*data_, i);
            if (!f->isValid()) return core_->CheckKitResult(xbase::e4fieldName);
            memos_.emplace(d.name, std::move(f));
        } else {
            auto f = std::make_unique<xbase::Field4>(*data_, i);
            if (!f->isValid()) return core_->CheckKitResult(xbase::e4fieldName);
            fields_.emplace(d.name, std::move(f));
        }
    }
    // Tag objects are made on request: the kit may replace its tags when it
    // reloads or rebuilds the index, and a kept one would then dangle.
    for (const xbase::Tag4infoItem& t : data_->tagInfo().items)
        if (std::find(tagNames_.begin(), tagNames_.end(), t.name) == tagNames_.end()) tagNames_.push_back(t.name);
    return DB_OK;
}

namespace {
std::string_view trimmed(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}
}  // namespace

xbase::Field4* CDBTableBase::GetField(std::string_view name) {
    auto it = fields_.find(name);
    if (it == fields_.end()) it = fields_.find(trimmed(name));
    return it == fields_.end() ? nullptr : it->second.get();
}

xbase::Tag4 CDBTableBase::GetTag(const std::string& name) {
    xbase::Tag4 tag;
    if (!IsOpen()) return tag;
    auto known = [&](std::string_view n) { return std::find(tagNames_.begin(), tagNames_.end(), n) != tagNames_.end(); };
    const std::string found(known(name) ? std::string_view(name) : trimmed(name));
    if (known(found)) tag.init(*data_, found.c_str());
    return tag;
}

xbase::Field4memo* CDBTableBase::GetMemoField(std::string_view name) {
    auto it = memos_.find(name);
    if (it == memos_.end()) it = memos_.find(trimmed(name));
    return it == memos_.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------- create

int CDBTableBase::CreateTableFiles(const char* name, unsigned flags) {
    xbase::Field4info fields;
    xbase::Tag4info tags;
    DescribeFields(fields);
    DescribeIndexTags(tags);
    return CreateFromInfo(IDFieldName(), &fields, &tags, name, flags);
}

int CDBTableBase::CreateFromInfo(const char* idField, xbase::Field4info* fields, xbase::Tag4info* tags, const char* name,
                                 unsigned flags) {
    if (!fields || !tags) return DB_BAD_ARGUMENT;
    if (!core_->Code4()) return DB_NOT_CONNECTED;
    xbase::Code4& code = GetCode4();
    int rc = DB_OK;
    if (!(flags & DB_CREATE_NO_ID))
        rc = MapKitResult(fields->add(idField, 'B', 8, 0, (flags & DB_CREATE_ID_NO_AUTOINC) ? 0 : xbase::r4autoIncrement));
    if (rc == DB_OK && !(flags & DB_CREATE_NO_TS))
        rc = MapKitResult(fields->add("TS", '7', 8, 0, (flags & DB_CREATE_TS_NO_AUTO) ? 0 : xbase::r4autoTimestamp));
    if (rc != DB_OK) return rc;
    if (!(flags & DB_CREATE_NO_ID)) {
        const int unique = (flags & DB_CREATE_ID_NOT_UNIQUE) ? 0 : xbase::r4unique;
        rc = MapKitResult(tags->add("ID_TAG", idField, nullptr, unique));
        if (rc == DB_OK) rc = MapKitResult(tags->add("ID_ND_TAG", idField, ".NOT. DELETED()", unique));
        if (rc != DB_OK) return rc;
    }
    Close();
    code.memSizeBlock = (flags & DB_CREATE_MEMO_BLOCK_64) ? 64 : 512;
    code.memoCompress = (flags & DB_CREATE_MEMO_COMPRESS) ? 1 : 0;
    auto table = std::make_unique<xbase::Data4>();
    if (name) {
        for (const char* ext : {"dbf", "cdx", "fpt"}) {
            const std::string f = FilePath(name, ext);
            std::error_code ec;
            if (fs::exists(f, ec) && !fs::remove(f, ec)) return core_->ReportWindowsError(ec.value());
        }
        const std::string dbf = FilePath(name, "dbf");
        const int saved = code.createTemp;
        code.createTemp = 0;
        const int kit = table->create(code, dbf.c_str(), *fields, tags->numTags() ? tags : nullptr);
        code.createTemp = saved;
        code.memSizeBlock = 512;
        code.memoCompress = 0;
        if (kit != 0 || code.errorCode < 0) return core_->CheckKitResult(kit != 0 ? kit : code.errorCode);
        const int closed = table->close();
        if (closed != 0) return core_->CheckKitResult(closed);
        return DB_OK;
    }
    const int kit = table->create(code, nullptr, *fields, tags->numTags() ? tags : nullptr);
    code.memSizeBlock = 512;
    code.memoCompress = 0;
    if (kit != 0) return core_->CheckKitResult(kit);
    data_ = std::move(table);
    return BindFields();
}

// ---------------------------------------------------------------- open and repair

int CDBTableBase::FixDBFIsFileAccessible(const char* name, int rebuild) {
    if (!name) return DB_BAD_ARGUMENT;
    if (IsOpen()) return DB_OK;
    if (!core_->Code4()) return DB_NOT_CONNECTED;
    xbase::Code4& code = GetCode4();
    const std::string dbf = FilePath(name, "dbf");
    std::error_code ec;
    if (!fs::exists(dbf, ec)) return DB_TABLE_MISSING;
    const int savedOpening = code.opening;
    code.opening = 1;
    bool headerFixed = false, indexFixed = false;
    int answer = DB_OK;
    // Asked to rebuild (after a kit error in an earlier session): the index is
    // made anew from the records before the table is opened.
    if (rebuild && core_->OpenMode() != DB_MODE_READONLY && core_->OpenMode() != DB_MODE_FILES_ONLY) {
        indexFixed = true;
        answer = FixDBFIndex(dbf);
        if (answer == DB_DUPLICATE_KEY) {
            answer = PackTableFile(dbf);
            if (answer == DB_OK) answer = FixDBFIndex(dbf);
        }
        if (answer == DB_TABLE_CORRUPT || answer == DB_KIT_ERROR) {
            // Let the open sequence try its header repair on the way.
            indexFixed = false;
            answer = DB_OK;
        } else if (answer != DB_OK) {
            code.opening = savedOpening;
            return answer;
        }
    }
    for (;;) {
        auto table = std::make_unique<xbase::Data4>();
        const int c = table->open(code, dbf.c_str());
        if (c == 0) {
            data_ = std::move(table);
            break;
        }
        table.reset();
        if (core_->OpenMode() == DB_MODE_READONLY) { answer = core_->CheckKitResult(c); break; }
        if (c == xbase::e4data && !headerFixed) {
            headerFixed = true;
            code.errorSet(0);
            answer = FixDBFHeader(dbf);
            if (answer != DB_OK) break;
            continue;
        }
        if (c == xbase::r4noOpen && !indexFixed) {
            indexFixed = true;
            code.errorSet(0);
            const int fd = ::open(dbf.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) { answer = DB_TABLE_HELD; break; }
            ::close(fd);
            answer = FixDBFIndex(dbf);
            if (answer == DB_DUPLICATE_KEY) {
                answer = PackTableFile(dbf);
                if (answer == DB_OK) answer = FixDBFIndex(dbf);
            }
            // An index that cannot be rebuilt leaves a corrupted table (a file
            // held elsewhere stays reported as such).
            if (answer != DB_OK && answer != DB_TABLE_HELD) answer = DB_TABLE_CORRUPT;
            if (answer != DB_OK) break;
            continue;
        }
        answer = core_->CheckKitResult(c);
        break;
    }
    code.opening = savedOpening;
    if (answer != DB_OK) {
        if (data_) { data_->close(); data_.reset(); }
        return answer;
    }
    if (headerFixed || indexFixed)
        core_->LogError(DB_TABLE_CORRUPT, "Warning", std::string("Table ") + dbf + " was repaired.");
    return BindFields();
}

int CDBTableBase::FixDBFHeader(const std::string& dbfPath) {
    const int fd = ::open(dbfPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return DB_TABLE_HELD;
    unsigned char h[32];
    if (::pread(fd, h, 32, 0) != 32) { ::close(fd); return DB_TABLE_CORRUPT; }
    const off_t len = ::lseek(fd, 0, SEEK_END);
    const std::uint32_t n = h[4] | (h[5] << 8) | (h[6] << 16) | (static_cast<std::uint32_t>(h[7]) << 24);
    const int hl = h[8] | (h[9] << 8);
    const int rl = h[10] | (h[11] << 8);
    int rc = DB_OK;
    // Only a table file is recounted: a file of another kind is left untouched.
    static const unsigned char known[] = {0x30, 0x31, 0x32, 0x03, 0x83, 0xF5, 0x8B, 0x04, 0x43, 0xB3};
    bool isTable = false;
    for (unsigned char v : known) isTable = isTable || h[0] == v;
    if (!isTable) { ::close(fd); return DB_TABLE_CORRUPT; }
    // A record length of 0 (or a header longer than the file) cannot be
    // computed from: the file is corrupt beyond this repair.
    if (rl <= 0 || hl < 33 || len < hl) {
        rc = DB_TABLE_CORRUPT;
    } else {
        // The whole records count; what follows them but the end mark is the
        // part of a record whose write was torn (a write stopped by a crash or
        // a kill ends at a page boundary, the count in the header written or
        // not): it is cut off.
        const std::int32_t c = static_cast<std::int32_t>((len - hl) / rl);
        const off_t whole = static_cast<off_t>(rl) * c + hl;
        if (static_cast<std::uint32_t>(c) != n || len > whole + 1) {
            h[4] = c & 0xFF; h[5] = (c >> 8) & 0xFF; h[6] = (c >> 16) & 0xFF; h[7] = (c >> 24) & 0xFF;
            if (::pwrite(fd, h, 32, 0) != 32 || ::ftruncate(fd, whole) != 0) rc = core_->ReportWindowsError(errno);
        }
    }
    ::close(fd);
    return rc;
}

// Builds the tag description of this table: its own tags and the two id tags.
static void describeAll(CDBTableBase& t, xbase::Tag4info& tags) {
    t.DescribeIndexTags(tags);
    if (!(t.CreateFlags() & DB_CREATE_NO_ID)) {
        const int unique = (t.CreateFlags() & DB_CREATE_ID_NOT_UNIQUE) ? 0 : xbase::r4unique;
        tags.add("ID_TAG", t.IDFieldName(), nullptr, unique);
        tags.add("ID_ND_TAG", t.IDFieldName(), ".NOT. DELETED()", unique);
    }
}

int CDBTableBase::FixDBFIndex(const std::string& dbfPath) {
    if (int rc = FixDBFHeader(dbfPath); rc != DB_OK) return rc;
    xbase::Code4& code = GetCode4();
    const int savedAuto = code.autoOpen;
    code.autoOpen = 0;
    xbase::Data4 table;
    int kit = table.open(code, dbfPath.c_str());
    int rc = DB_OK;
    if (kit != 0) {
        if (kit == xbase::r4noOpen) { code.errorSet(0); rc = DB_TABLE_HELD; }
        else rc = (kit == xbase::r4locked || kit == xbase::r4unique || kit == xbase::r4noTag || kit < 0) ? MapKitResult(kit)
                                                                                                            : DB_TABLE_CORRUPT;
        code.autoOpen = savedAuto;
        return rc;
    }
    xbase::Tag4info tags;
    describeAll(*this, tags);
    const int savedSafety = code.safety;
    code.safety = 0;
    kit = table.indexCreate(tags);
    code.safety = savedSafety;
    if (kit == xbase::r4unique || kit == xbase::e4unique) { code.errorSet(0); rc = DB_DUPLICATE_KEY; }
    else if (kit != 0) rc = core_->CheckKitResult(kit);
    if (rc == DB_OK) rc = MapKitResult(table.reindex());
    table.close();
    code.autoOpen = savedAuto;
    return rc;
}

int CDBTableBase::PackTableFile(const std::string& dbfPath) {
    xbase::Code4 priv;
    priv.autoOpen = 0;
    priv.accessMode = xbase::OPEN4DENY_RW;
    xbase::Data4 table;
    int kit = table.open(priv, dbfPath.c_str());
    int rc = DB_OK;
    if (kit == 0) kit = table.lockAll();
    if (kit == 0) kit = table.pack();
    if (kit != 0) {
        rc = kit == xbase::r4locked ? DB_LOCKED : DB_TABLE_CORRUPT;
        core_->LogError(rc, "Error", "Pack of " + dbfPath + " failed: " + priv.errorText());
    }
    table.close();
    priv.initUndo();
    return rc;
}

// ---------------------------------------------------------------- ids and rows

int CDBTableBase::Select(const char* tag) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    return MapKitResult(data_->select(tag));
}

int CDBTableBase::FindRowByTextIgnoringCase(const char* field, const std::string& text, int& found) {
    found = 0;
    const std::string want = sys::UpperCase(text);
    const int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        if (sys::UpperCase(GetFieldText(field)) == want) {
            found = 1;
            return DB_OK;
        }
    }
    return kit == 0 || kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
}

// A closed table has no tag selected: its seeks answer so instead of failing.
int CDBTableBase::Seek(const std::string& key) { return IsOpen() ? data_->seek(key.c_str()) : xbase::r4noTag; }
int CDBTableBase::SeekNext(const std::string& key) { return IsOpen() ? data_->seekNext(key.c_str()) : xbase::r4noTag; }
int CDBTableBase::SeekID(std::int64_t id) { return IsOpen() ? data_->seek(static_cast<double>(id)) : xbase::r4noTag; }
int CDBTableBase::SeekNextID(std::int64_t id) {
    return IsOpen() ? data_->seekNext(static_cast<double>(id)) : xbase::r4noTag;
}

int CDBTableBase::walkSelectedTag(int kit, const std::string& prefix,
                                  const std::function<bool(const std::string& key, long recNo)>& visit) {
    if (kit == xbase::r4eof) return DB_OK;
    if (kit < 0 || kit == xbase::r4noTag) return MapKitResult(kit);
    const xbase::TagData* t = data_->tagSelected().internal();
    if (!t) return DB_NO_TAG;
    const int walked = data_->tagWalk(*t, {prefix, 0}, [&](const xbase::IndexEntry& e) {
        if (e.key.compare(0, prefix.size(), prefix) != 0) return false;
        return visit(e.key, static_cast<long>(e.rec));
    });
    return walked < 0 ? MapKitResult(walked) : DB_OK;
}

int CDBTableBase::WalkTagKeys(const char* tag, const std::string& prefix,
                              const std::function<bool(const std::string& key, long recNo)>& visit) {
    const int rc = Select(tag);
    if (rc != DB_OK) return rc;
    return walkSelectedTag(data_->seek(prefix.data(), static_cast<int>(prefix.size())), prefix, visit);
}

int CDBTableBase::WalkTagKeysOfID(const char* tag, std::int64_t id, const std::function<bool(long recNo)>& visit) {
    const int rc = Select(tag);
    if (rc != DB_OK) return rc;
    const double value = static_cast<double>(id);
    return walkSelectedTag(data_->seek(value), xbase::Expr4::numberKey(value),
                           [&](const std::string&, long recNo) { return visit(recNo); });
}

int CDBTableBase::FindID(std::int64_t id, int& found, bool position) {
    found = 0;
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int kit;
    if (position) {
        kit = data_->select("ID_ND_TAG");
        if (kit == 0) kit = data_->seek(static_cast<double>(id));
    } else {
        xbase::Tag4 tag(*data_, "ID_ND_TAG");
        kit = tag.isValid() ? tag.seek(static_cast<double>(id)) : xbase::r4noTag;
    }
    const int rc = MapKitResult(kit);
    if (rc == DB_OK && kit == 0) found = 1;
    return rc;
}

int CDBTableBase::CheckReferencedID(std::int64_t id) {
    int found = 0;
    const int rc = FindID(id, found, false);
    if (rc != DB_OK) return rc;
    return found ? DB_OK : DB_NO_REFERENCED_ID;
}

int CDBTableBase::LockRowByID(std::int64_t id) {
    int found = 0;
    int rc = FindID(id, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    if ((rc = LockRecord(data_->recNo())) != DB_OK) return rc;
    data_->go(data_->recNo());
    return DB_OK;
}

int CDBTableBase::LockRowForEdit(std::int64_t id, CDBTimestamp stamp) {
    const int rc = LockRowByID(id);
    if (rc != DB_OK) return rc;
    if (CompareTimeStamp(stamp) != 0) return UnlockRecord(DB_STALE_RECORD);
    WaitPastRowTimeStamp();
    return DB_OK;
}

int CDBTableBase::LockRecord(long rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (optimized_ && !(core_->OptimizationFlags() & 0x100)) return DB_OK;
    // Files of a read-only connection are opened for reading and cannot take
    // the kit's record locks; its reads go unlocked, as its writes are refused.
    if (core_->OpenMode() == DB_MODE_READONLY) return DB_OK;
    return MapKitResult(data_->lock(rec));
}

int CDBTableBase::LockTable() {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (optimized_ && !(core_->OptimizationFlags() & 0x100)) return DB_OK;
    return MapKitResult(data_->lockAll());
}

int CDBTableBase::UnlockRecord(int soFar) {
    if (!IsOpen()) return soFar;
    if (optimized_ && !(core_->OptimizationFlags() & 0x100)) return soFar;
    const int rc = MapKitResult(data_->unlock());
    return (rc != DB_OK && soFar == DB_OK) ? rc : soFar;
}

int CDBTableBase::WriteRecord() { return IsOpen() ? MapKitResult(data_->write()) : DB_TABLE_NOT_OPEN; }

static int deleteOrRecall(CDBTableBase& t, const char* tag, std::int64_t id, bool remove) {
    if (!t.IsOpen()) return DB_TABLE_NOT_OPEN;
    xbase::Data4& d = *t.GetData4();
    int rc = t.MapKitResult(d.select(tag));
    if (rc != DB_OK) return rc;
    const int kit = d.seek(static_cast<double>(id));
    rc = t.MapKitResult(kit);
    if (rc != DB_OK) return rc;
    if (kit != 0) return DB_NOT_FOUND;
    rc = t.LockRecord(d.recNo());
    if (rc != DB_OK) return rc;
    if (remove) d.deleteRec();
    else if (d.deleted()) d.recall();
    rc = t.WriteRecord();
    return t.UnlockRecord(rc);
}

int CDBTableBase::DeleteRecordByID(std::int64_t id) { return deleteOrRecall(*this, "ID_ND_TAG", id, true); }
int CDBTableBase::RecallRecordByID(std::int64_t id) { return deleteOrRecall(*this, "ID_TAG", id, false); }

int CDBTableBase::BeginOptimize(bool lock) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    data_->optimize(xbase::OPT4ALL);
    data_->optimizeWrite(xbase::OPT4ALL);
    if (lock) {
        const int rc = MapKitResult(GetCode4().lockAddAll(*data_));
        if (rc != DB_OK) {
            EndOptimize();
            return rc;
        }
    }
    optimized_ = true;
    return DB_OK;
}

int CDBTableBase::EndOptimize() {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    optimized_ = false;
    data_->optimize(GetCode4().optimize);
    data_->optimizeWrite(GetCode4().optimizeWrite);
    return MapKitResult(data_->flush());
}

int CDBTableBase::Pack() {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    return MapKitResult(data_->pack());
}

int CDBTableBase::Reindex() {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    return MapKitResult(data_->reindex());
}

int CDBTableBase::Flush() {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    return MapKitResult(data_->flush());
}

int CDBTableBase::GetRecordCount(bool fast, long& count) {
    count = 0;
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (fast) { count = data_->recCount(); return DB_OK; }
    // Through the live-id tag where the table has one; a table made without
    // id tags (the temporary ones) is walked in record order.
    const bool byTag = data_->select("ID_ND_TAG") == 0;
    if (!byTag) data_->select(nullptr);
    int kit;
    for (kit = data_->top(); kit == 0 && !data_->eof(); kit = data_->skip(1))
        if (byTag || !data_->deleted()) ++count;
    return kit == xbase::r4eof || kit == 0 ? DB_OK : MapKitResult(kit);
}

// ---------------------------------------------------------------- fields

std::int64_t CDBTableBase::IDOf(const xbase::Field4* f) {
    return f ? static_cast<std::int64_t>(std::llround(f->getDouble())) : 0;
}

std::int64_t CDBTableBase::GetIDField(const char* name) { return IDOf(GetField(name)); }

void CDBTableBase::SetIDField(const char* name, std::int64_t value) {
    if (xbase::Field4* f = GetField(name)) f->assignDouble(static_cast<double>(value));
}

int CDBTableBase::IntOf(const xbase::Field4* f) { return f ? static_cast<int>(f->getLong()) : 0; }

int CDBTableBase::GetIntField(const char* name) { return IntOf(GetField(name)); }

void CDBTableBase::SetIntField(const char* name, int value) {
    if (xbase::Field4* f = GetField(name)) f->assignLong(value);
}

double CDBTableBase::GetDoubleField(const char* name) {
    xbase::Field4* f = GetField(name);
    return f ? f->getDouble() : 0.0;
}

void CDBTableBase::SetDoubleField(const char* name, double value) {
    if (xbase::Field4* f = GetField(name)) f->assignDouble(value);
}

std::string CDBTableBase::TextOf(const xbase::Field4* f) {
    if (!f) return {};
    // Straight from the record buffer: wide names are mostly trailing blanks.
    const char* p = f->ptr();
    std::size_t n = static_cast<std::size_t>(f->len());
    if (!p || f->type() != 'C') {
        std::string s = f->str();
        s.erase(s.find_last_not_of(std::string_view(" \0", 2)) + 1);
        return s;
    }
    // Eight blanks at a time first.
    constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
    for (std::uint64_t w; n >= 8; n -= 8) {
        std::memcpy(&w, p + n - 8, 8);
        if (w != kBlanks) break;
    }
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0')) --n;
    return std::string(p, n);
}

std::string CDBTableBase::GetFieldText(const char* name) { return TextOf(GetField(name)); }

void CDBTableBase::SetFieldText(const char* name, const std::string& text) {
    xbase::Field4* f = GetField(name);
    if (!f) return;
    // Cut on a code-point boundary so a long name never leaves half a character.
    std::string t = text;
    const std::size_t width = static_cast<std::size_t>(f->len());
    if (t.size() > width) {
        std::size_t cut = width;
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
        t.resize(cut);
    }
    f->assign(t.c_str(), t.size());
}

std::string CDBTableBase::GetMemoText(const char* name) {
    xbase::Field4memo* f = GetMemoField(name);
    return f ? f->str() : std::string();
}

void CDBTableBase::SetMemoText(const char* name, const std::string& text) {
    if (xbase::Field4memo* f = GetMemoField(name)) f->assign(text.data(), text.size());
}

CDBTimestamp CDBTableBase::TimeStampOf(const xbase::Field4* f) {
    if (!f) return 0;
    std::int32_t jd = 0, ms = 0;
    f->getDateTime(jd, ms);
    return TimestampFromJulian(jd, ms);
}

CDBTimestamp CDBTableBase::GetTimeStampField(const char* name) { return TimeStampOf(GetField(name ? name : "TS")); }

int CDBTableBase::SetTimeStampField(const char* name, CDBTimestamp t) {
    xbase::Field4* f = name ? GetField(name) : nullptr;
    if (!f) f = GetField("TS");
    std::int32_t jd = 0, ms = 0;
    if (!TimestampToJulian(t, jd, ms)) return DB_BAD_DATETIME;
    if (f) f->assignDateTime(jd, ms);
    return DB_OK;
}

int CDBTableBase::CompareTimeStamp(CDBTimestamp t) {
    const CDBTimestamp row = GetTimeStampField("TS");
    return t < row ? -1 : (t > row ? 1 : 0);
}

void CDBTableBase::WaitPastRowTimeStamp() {
    const CDBTimestamp row = GetTimeStampField("TS") / 10000;
    // At most one millisecond of waiting; a clock set back is not waited for.
    for (int i = 0; i < 100000 && TimestampNow() / 10000 == row; ++i) std::this_thread::yield();
}

std::string CDBTableBase::QuoteString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += "\" + '\"' + \"";
        else out += c;
    }
    out += '"';
    return out;
}

}  // namespace cat

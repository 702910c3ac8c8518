// What every converter shares: reading old rows, the version checks, the
// progress reports, copies of whole tables and the build in a copy of the
// catalog.
#include <filesystem>

#include "catalog/api/db_category_interface.h"
#include "catalog/api/db_catalog_work.h"
#include "catalog/connection/db_connection.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/convert/db_converters.h"
#include "catalog/engine/catalog_strings.h"
#include "catalog/engine/query_result_queue.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "platform/system/text.h"
#include "platform/xbase/data4.h"

namespace cat {

namespace fs = std::filesystem;

namespace {

constexpr unsigned kStartText = 40124;

std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

}  // namespace

// ---------------------------------------------------------------- old rows

bool CDBOldTableRow::Has(const char* name) const { return data_.fieldNumber(name) > 0; }

double CDBOldTableRow::Number(const char* name) const {
    xbase::Field4 f;
    if (f.init(data_, name) != 0 || !f.isValid()) return 0;
    if (f.type() == 'C') return std::strtod(f.str().c_str(), nullptr);
    return f.getDouble();
}

int CDBOldTableRow::Int(const char* name) const {
    xbase::Field4 f;
    if (f.init(data_, name) != 0 || !f.isValid()) return 0;
    if (f.type() == 'C') return std::atoi(f.str().c_str());
    return static_cast<int>(f.getLong());
}

std::string CDBOldTableRow::Text(const char* name) const {
    xbase::Field4 f;
    if (f.init(data_, name) != 0 || !f.isValid()) return {};
    const char t = f.type();
    std::string text = t == 'M' || t == 'X' ? xbase::Field4memo(f).str() : f.str();
    text = TrimRight(std::move(text));
    return utf8_ ? text : LegacyTextToUtf8(text);
}

std::string CDBOldTableRow::Bytes(const char* name) const {
    xbase::Field4 f;
    if (f.init(data_, name) != 0 || !f.isValid()) return {};
    return xbase::Field4memo(f).str();
}

int CDBOldTableRow::Flag(const char* name) const {
    xbase::Field4 f;
    if (f.init(data_, name) != 0 || !f.isValid()) return 0;
    if (f.type() == 'L') {
        const std::string v = f.str();
        return !v.empty() && (v[0] == 'T' || v[0] == 't' || v[0] == 'Y' || v[0] == 'y') ? 1 : 0;
    }
    return CDBConverterBase::ReadLogical(f);
}

CDBTimestamp CDBOldTableRow::Time(const char* name) const {
    xbase::Field4 f;
    if (f.init(data_, name) != 0 || !f.isValid()) return 0;
    sys::SYSTEMTIME st;
    CDBConverterBase::ReadDateTime(st, f);
    if (st.wYear == 0) return 0;
    DateParts p{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
    return JoinTimestamp(p);
}

void CDB70Converter::ReadFolderRootBase(CDBOldTableRow& row, CDBFolderRootRec& rec) {
    rec.FOLD_RT_ID = row.ID("FOLD_RT_ID");
    rec.DISC_ID = row.Text("DISC_ID");
    rec.SYS_PATH = row.Text("SYS_PATH");
    rec.NAME = row.Text("NAME");
    rec.ROOT_TYPE = row.Text("ROOT_TYPE");
}

// ---------------------------------------------------------------- life

CDB70Converter::CDB70Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                               std::vector<std::string>* messages, CQueryResultQueue* queue)
    : CDBConverterBase(core, oldFolder, ids, messages, queue) {
    oldFolder_ = oldFolder;
    if (!oldFolder_.empty() && oldFolder_.back() != '/') oldFolder_ += '/';
    // The old catalog's files are never written.
    code4_.readOnly = 1;
    minor_ = 0;
}

CDB70Converter::~CDB70Converter() = default;

CDBTableSet* CDB70Converter::Tables() const { return core_ ? core_->TableManager() : nullptr; }

// ---------------------------------------------------------------- the frame

bool CDB70Converter::SourceIsTarget() const {
    // The old catalog cannot be the catalog being built: it would be
    // replaced by the result.
    std::error_code ec;
    return core_ && fs::equivalent(fs::path(oldFolder_), fs::path(core_->Path()), ec);
}

int CDB70Converter::IndexConvertedTexts() {
    // Assets written without their words (directly, or through copied
    // tables) get them, so that free-text searches find them.
    CDBAssetTable* assets = Tables()->AssetTable();
    std::vector<std::int64_t> ids;
    int rc = assets->WalkTagKeys("ID_ND_TAG", std::string(), [&](const std::string& key, long) {
        ids.push_back(static_cast<std::int64_t>(CDBTableBase::NumberOfKey(key)));
        return true;
    });
    for (std::size_t i = 0; i < ids.size() && rc == DB_OK; ++i) rc = assets->IndexTexts(ids[i]);
    return rc;
}

int CDB70Converter::InCopy(const std::function<int()>& steps) {
    if (!core_) return DB_NOT_CONNECTED;
    if (SourceIsTarget()) return DB_BAD_ARGUMENT;
    IDBCatalogWork* work = core_->CatalogWork();
    if (!work) return DB_NOT_CONNECTED;
    CDBInterfaceContext* target = core_;
    const int rc = work->RunOnCopy([&](IDBCatalogWork& copy) {
        auto* tables = dynamic_cast<CDBTableManager*>(&copy);
        if (!tables || !tables->Core()) return DB_NOT_CONNECTED;
        core_ = tables->Core();
        explicit_.clear();
        int r = steps();
        CountOnFromHighestIds();
        if (r == DB_OK) r = IndexConvertedTexts();
        core_ = target;
        return r;
    });
    core_ = target;
    return rc;
}

void CDB70Converter::PostStart() {
    if (!queue_) return;
    auto* text = new std::string(LoadCatalogString(kStartText));
    if (!queue_->Push(text, QUERY_IN_PROGRESS, 0)) delete text;
}

void CDB70Converter::PostEnd(int result) {
    if (queue_) (void)queue_->Push(nullptr, result == DB_OK ? REQUEST_OK : result, 100);
}

void CDB70Converter::AdvanceProgress(std::int64_t n) {
    counter_ += n;
    if (!queue_ || total_ == 0) return;
    const int percent = static_cast<int>(static_cast<double>(counter_) / static_cast<double>(total_) * 100.0 + 0.5);
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    (void)queue_->Push(nullptr, QUERY_IN_PROGRESS, percent);
}

int CDB70Converter::CountTableRecords(const char* file) {
    std::unique_ptr<xbase::Data4> t;
    const int rc = OpenOldTable(file, t);
    if (rc == DB_NOT_FOUND) return DB_OK;
    if (rc != DB_OK) return rc;
    total_ += t->recCount();
    t->close();
    return DB_OK;
}

int CDB70Converter::ReadConfig(int& major, int& minor) {
    std::unique_ptr<xbase::Data4> config;
    int rc = OpenOldTable("Config.dbf", config);
    if (rc != DB_OK) return rc;
    config->select(nullptr);
    if (config->top() != 0 || config->eof()) return DB_KIT_ERROR;
    CDBOldTableRow row(*config, true);
    major = row.Int("MAJOR_VER");
    minor = row.Int("MINOR_VER");
    config->close();
    return DB_OK;
}

int CDB70Converter::CheckVersion() {
    int major = 0, minor = 0;
    const int rc = ReadConfig(major, minor);
    if (rc != DB_OK) return rc;
    if (major != 1) return major < 1 ? DB_OLDER_VERSION : DB_NEWER_VERSION;
    if (minor != minor_) return minor < minor_ ? DB_OLDER_VERSION : DB_NEWER_VERSION;
    return DB_OK;
}

int CDB70Converter::WalkOldTable(const char* file, const std::function<bool(CDBOldTableRow&)>& visit, bool advance) {
    std::unique_ptr<xbase::Data4> t;
    const int rc = OpenOldTable(file, t);
    if (rc != DB_OK) return rc;
    t->select(nullptr);
    CDBOldTableRow row(*t, utf8_);
    int kit = t->top();
    for (; kit == 0 && !t->eof(); kit = t->skip(1)) {
        if (advance) AdvanceProgress(1);
        if (t->deleted()) continue;
        if (!visit(row)) break;
    }
    t->close();
    // A row that cannot be read ends the walk as a damaged table.
    return kit == 0 || kit == xbase::r4eof ? DB_OK : DB_KIT_ERROR;
}

void CDB70Converter::ExplicitIds(CDBTableBase* table) {
    if (!table || !table->IsOpen()) return;
    table->DisableAutoIncrement();
    explicit_.push_back(table);
}

void CDB70Converter::CountOnFromHighestIds() {
    // Ids given by the old catalog: new rows count on past the highest.
    for (CDBTableBase* t : explicit_) {
        xbase::Data4* data = t->GetData4();
        if (!data || !data->isValid() || t->Select("ID_TAG") != DB_OK) continue;
        if (data->bottom() != 0 || data->eof()) continue;
        const double highest = static_cast<double>(t->GetIDField(t->IDFieldName()));
        if (data->autoIncrementNext() <= highest) (void)data->autoIncrementSet(highest + 1);
    }
    explicit_.clear();
}

int CDB70Converter::CopyTable(CDBTableBase* table, int flag) {
    if (!table || !table->IsOpen()) return DB_TABLE_NOT_OPEN;
    const fs::path file(table->GetData4()->fileName());
    const std::string stem = file.stem().string();
    const fs::path folder = file.parent_path();
    // The old table must open, and have the layout of the new one: its
    // files take the new table's place as they are.
    // A table without its index is missing a file, not unreadable, for the
    // converters that tell the two apart.
    if (missingIndexNotFound_ && fs::exists(oldFolder_ + stem + ".dbf") && !fs::exists(oldFolder_ + stem + ".cdx")) return DB_NOT_FOUND;
    std::unique_ptr<xbase::Data4> old;
    int rc = OpenOldTable(stem + ".dbf", old);
    if (rc == DB_NOT_FOUND && flag) return DB_OK;
    if (rc != DB_OK) return rc;
    const xbase::Field4info want = table->GetData4()->fieldInfo(), have = old->fieldInfo();
    bool same = want.items.size() == have.items.size();
    for (std::size_t i = 0; same && i < want.items.size(); ++i)
        same = sys::CompareNoCase(want.items[i].name, have.items[i].name) == 0 && want.items[i].type == have.items[i].type &&
               want.items[i].len == have.items[i].len;
    old->close();
    if (!same) return DB_TABLE_NOT_OPEN;
    if (!fs::exists(oldFolder_ + stem + ".cdx")) return DB_NOT_FOUND;
    if ((rc = table->Close()) != DB_OK) return rc;
    for (const char* ext : {".dbf", ".cdx", ".fpt"}) {
        const fs::path from = oldFolder_ + stem + ext, to = folder / (stem + ext);
        std::error_code ec;
        if (!fs::exists(from, ec)) {
            fs::remove(to, ec);
            continue;
        }
        fs::permissions(to, fs::perms::owner_write, fs::perm_options::add, ec);
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            rc = core_->ReportWindowsError(ec.value());
            break;
        }
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    }
    const int reopened = table->FixDBFIsFileAccessible(stem.c_str(), 0);
    return rc != DB_OK ? rc : reopened;
}

int CDB70Converter::CopyOnly(CDBTableBase* table) {
    const int rc = CopyTable(table, 0);
    if (rc == DB_OK) AdvanceProgress(5);
    return rc;
}

int CDB70Converter::CopyAndReencode(CDBTableBase* table) {
    const int rc = CopyOnly(table);
    return rc == DB_OK ? ReencodeTableText(table) : rc;
}

int CDB70Converter::ConvertKeywords() {
    // An old catalog without the legacy keyword list has none to convert.
    CDBTableSet* t = Tables();
    CDBLookupListRec list;
    if (t->LookupListTable()->GetLookupListByName("Keyword", list) != DB_OK) return DB_OK;
    return ConvertKeywordLookupList();
}

// ---------------------------------------------------------------- the update-off state

int CDB70Converter::ComputeUpdateOffState(const CDBAssetRec& rec) {
    int categorized = 0;
    CDBCategoryInterface* categories = core_->CategoryInterface();
    if (categories && categories->IsAssetCategorized(&rec.ASSET_ID, &categorized, 1) == DB_OK && categorized) return 1;
    if (!rec.CAPTION.empty() || !rec.AUTHOR.empty()) return 1;
    constexpr CDBTimestamp kMillisecond = 10000;
    const CDBTimestamp own = rec.QELDATE / kMillisecond;
    if (rec.QELDATE >= kMillisecond && own != rec.FTMODIFIED / kMillisecond && own != rec.EXIFDATE / kMillisecond)
        return 1;
    // Tagged is held 1 (tagged) or 255 (stored as 0).
    if (!rec.NOTES.empty() || rec.RATING != 0 || rec.TAGGED == 1) return 1;
    return 255;
}

}  // namespace cat

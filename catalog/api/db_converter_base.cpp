#include "catalog/api/db_converter_base.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "catalog/tables/db_asset_join_table.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "platform/system/text.h"

namespace cat {

namespace fs = std::filesystem;

namespace {

std::mutex& FactoryLock() {
    static std::mutex m;
    return m;
}
std::vector<CDBConverterFactory>& Factories() {
    static std::vector<CDBConverterFactory> f;
    return f;
}

bool ValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n < 0 || i + static_cast<std::size_t>(n) >= s.size() + (n == 0)) return false;
        for (int k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) >> 6) != 2) return false;
        i += static_cast<std::size_t>(n) + 1;
    }
    return true;
}

// The Julian day number as year, month, day.
void FromJulianDay(std::int64_t jd, int& y, int& m, int& d) {
    std::int64_t a = jd + 32044;
    const std::int64_t b = (4 * a + 3) / 146097;
    const std::int64_t c = a - 146097 * b / 4;
    const std::int64_t dd = (4 * c + 3) / 1461;
    const std::int64_t e = c - 1461 * dd / 4;
    const std::int64_t mm = (5 * e + 2) / 153;
    d = static_cast<int>(e - (153 * mm + 2) / 5 + 1);
    m = static_cast<int>(mm + 3 - 12 * (mm / 10));
    y = static_cast<int>(100 * b + dd - 4800 + mm / 10);
}

std::string TrimmedRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

std::string LegacyTextToUtf8(const std::string& text) {
    if (ValidUtf8(text)) return text;
    // Windows-1252: 0x80-0x9F have their own characters, the rest is Latin-1.
    static const char32_t k80[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                     0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::string out;
    for (unsigned char c : text) sys::AppendUtf8(out, c >= 0x80 && c < 0xA0 ? k80[c - 0x80] : char32_t(c));
    return out;
}

// ---------------------------------------------------------------- the base

CDBConverterBase::CDBConverterBase(CDBInterfaceContext* core, const std::string& source, CDBConverterIDs* ids,
                                   std::vector<std::string>* messages, CQueryResultQueue* queue)
    : core_(core), source_(source), ids_(ids), queue_(queue), hasQueue_(queue ? 1 : 0), messages_(messages) {
    kitReady_ = code4_.init() == 0 ? 1 : 0;
    code4_.errOpen = 0;
    code4_.autoOpen = 1;
}

CDBConverterBase::~CDBConverterBase() {
    code4_.closeAll();
    code4_.initUndo();
}

int CDBConverterBase::OpenOldTable(const std::string& fileName, std::unique_ptr<xbase::Data4>& table) {
    const std::string path = oldFolder_ + fileName;
    std::error_code ec;
    if (!fs::exists(path, ec)) return DB_NOT_FOUND;
    auto data = std::make_unique<xbase::Data4>();
    if (data->open(code4_, path.c_str()) != 0 || !data->isValid()) return DB_TABLE_NOT_OPEN;
    table = std::move(data);
    return DB_OK;
}

int CDBConverterBase::GetKeywordIDFromPath(const std::string& rawPath, std::int64_t& id) {
    std::string path = rawPath;
    for (char& c : path)
        if (std::string_view("\\/:*?\"<>").find(c) != std::string_view::npos) c = '_';
    std::vector<std::string> tokens;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('|', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) tokens.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    id = 0;
    if (tokens.empty()) return DB_OK;
    // Only the first name is trimmed.
    const auto a = tokens[0].find_first_not_of(" \t"), b = tokens[0].find_last_not_of(" \t");
    tokens[0] = a == std::string::npos ? std::string() : tokens[0].substr(a, b - a + 1);
    if (tokens[0].empty()) return DB_OK;
    CDBKeywordTable* keywords = core_->TableManager()->KeywordTable();
    std::int64_t parent = 0;
    for (const std::string& name : tokens) {
        int found = 0;
        std::int64_t existing = 0;
        if (int rc = keywords->FindChildByName(parent, name, found, existing); rc != DB_OK) return rc;
        if (!found) {
            CDBKeywordRec rec;
            rec.NAME = name;
            if (int rc = keywords->AddRecord(parent, rec, true); rc != DB_OK) return rc;
            existing = rec.ID;
        }
        parent = existing;
    }
    id = parent;
    return DB_OK;
}

int CDBConverterBase::ConvertKeywordLookupList() {
    CDBTableSet* t = core_->TableManager();
    CDBLookupListRec list;
    int rc = t->LookupListTable()->GetLookupListByName("Keyword", list);
    if (rc != DB_OK) return rc;
    CDBLookupListItemList items;
    if ((rc = t->LookupListItemTable()->GetItemList(list.LUL_ID, items)) != DB_OK) return rc;
    std::map<std::int64_t, std::int64_t> keywordOf;  // item id, ascending, to keyword
    for (CDBLookupListItemRec* item = items.First(); item; item = items.Next()) {
        std::int64_t keyword = 0;
        if ((rc = GetKeywordIDFromPath(item->VALUE, keyword)) != DB_OK) return rc;
        std::int64_t& slot = keywordOf[item->LLITEM_ID];
        if (slot <= 0) slot = keyword;
    }
    for (const auto& [item, keyword] : keywordOf) {
        if (item == 0 || keyword == 0) return DB_OS_ERROR;
        CDBIDVector assets;
        if ((rc = t->LookupValueItemTable()->GetAssetsOfListItem(item, assets)) != DB_OK) return rc;
        if (!assets.empty() && (rc = t->JoinKeywordAssetTable()->AddRecords(keyword, assets, true)) != DB_OK) return rc;
    }
    for (const auto& [item, keyword] : keywordOf) {
        rc = t->LookupValueItemTable()->DeleteListItemValues(item);
        if (rc != DB_OK && rc != DB_NOT_FOUND) return rc;
        if ((rc = t->LookupListItemTable()->DeleteRecordByID(item)) != DB_OK) return rc;
    }
    return DB_OK;
}

void CDBConverterBase::CopyFieldValue(xbase::Field4& source, xbase::Field4& target) {
    switch (source.type()) {
        case 'C':
            target.assign(LegacyTextToUtf8(TrimmedRight(source.str())).c_str());
            break;
        case 'M': {
            xbase::Field4memo from(source), to(target);
            const std::string text = LegacyTextToUtf8(TrimmedRight(from.str()));
            if (target.type() == 'M') to.assign(text.c_str());
            else target.assign(text.c_str());
            break;
        }
        case '7':
        case 'T': target.assignField(source); break;
        case 'B': target.assignDouble(source.getDouble()); break;
        case 'I': target.assignLong(source.getLong()); break;
        default: target.assign(source.str().c_str()); break;
    }
}

int CDBConverterBase::ReadLogical(xbase::Field4& field) {
    const long v = field.getLong();
    return v == 1 ? 1 : v == -1 ? -1 : 0;
}

int CDBConverterBase::ReadLogicalText(xbase::Field4& field) {
    const std::string v = field.str();
    return v == "T" ? 1 : v == "F" ? -1 : 0;
}

void CDBConverterBase::ReadDateTime(sys::SYSTEMTIME& out, xbase::Field4& field) {
    std::int32_t jd = 0, ms = 0;
    field.getDateTime(jd, ms);
    out = sys::SYSTEMTIME{};
    constexpr std::int32_t kBlank = 0x20202020;
    if (jd != 0 && jd != kBlank) {
        int y = 0, m = 0, d = 0;
        FromJulianDay(jd, y, m, d);
        if (y >= 0 && y <= 9999) {
            out.wYear = static_cast<sys::WORD>(y);
            out.wMonth = static_cast<sys::WORD>(m);
            out.wDay = static_cast<sys::WORD>(d);
        }
    }
    if (ms != 0 && ms != kBlank) {
        const int hour = ms / 3600000;
        out.wHour = static_cast<sys::WORD>(hour > 99 ? 0 : hour);
        out.wMinute = static_cast<sys::WORD>(ms / 60000 % 60);
        out.wSecond = static_cast<sys::WORD>(ms / 1000 % 60);
        out.wMilliseconds = static_cast<sys::WORD>(ms % 1000);
    }
    out.wDayOfWeek = 0;
}

int CDBConverterBase::ConvertTableTextToUTF8(CDBTableBase* table) {
    if (!table) return DB_NOT_FOUND;
    if (!table->IsOpen() && table->Open(0) != DB_OK) return DB_NOT_FOUND;
    xbase::Data4* data = table->GetData4();
    if (!data) return DB_NOT_FOUND;
    auto convertRecord = [&](xbase::Data4& from, xbase::Data4& into) {
        for (int i = 1; i <= from.numFields(); ++i) {
            xbase::Field4 f(from, i);
            const int j = into.fieldNumber(f.name());
            if (j == 0) continue;
            xbase::Field4 g(into, j);
            const char type = f.type();
            if (type == 'C' || type == 'M') {
                const std::string text =
                    LegacyTextToUtf8(TrimmedRight(type == 'M' ? xbase::Field4memo(f).str() : f.str()));
                if (&from == &into && text.empty()) continue;
                if (type == 'M') xbase::Field4memo(g).assign(text.c_str());
                else g.assign(text.c_str());
            } else if (&from != &into) {
                CopyFieldValue(f, g);
            }
        }
    };
    if (!table->GetCode4().readOnly) {
        // In place, record by record.
        data->select(nullptr);
        for (int kit = data->top(); kit == 0 && !data->eof(); kit = data->skip(1)) {
            if (data->deleted()) continue;
            convertRecord(*data, *data);
            if (data->write() != 0) return DB_KIT_ERROR;
        }
        return DB_OK;
    }
    // A table that cannot be written in place is rebuilt beside it.
    const fs::path file(data->fileName());
    const fs::path expand = file.parent_path() / "Expand";
    std::error_code ec;
    if (!fs::exists(expand, ec) && !fs::create_directory(expand, ec)) return DB_OS_ERROR;
    const std::string rebuilt = (expand / file.stem()).string();
    if (table->CopyStructureKeepingIds(rebuilt, false) != DB_OK) return DB_TABLE_NOT_OPEN;
    xbase::Code4 code;
    code.errOpen = 0;
    xbase::Data4 copy;
    if (copy.open(code, (rebuilt + ".dbf").c_str()) != 0) return DB_TABLE_NOT_OPEN;
    copy.autoIncrementDisable();
    data->select(nullptr);
    for (int kit = data->top(); kit == 0 && !data->eof(); kit = data->skip(1)) {
        if (data->deleted()) continue;
        if (copy.appendStart() != 0) return DB_KIT_ERROR;
        copy.blank();
        convertRecord(*data, copy);
        if (copy.append() != 0) {
            copy.close();
            return DB_KIT_ERROR;
        }
    }
    copy.close();
    table->Close();
    for (const char* ext : {".dbf", ".cdx", ".fpt"}) {
        const fs::path from = fs::path(rebuilt + ext);
        if (fs::exists(from, ec)) fs::copy_file(from, file.parent_path() / (file.stem().string() + ext),
                                                 fs::copy_options::overwrite_existing, ec);
    }
    fs::remove_all(expand, ec);
    return table->Open(0);
}

// ---------------------------------------------------------------- keyword texts

void CKeywordParser::Parse() {
    tokens_.clear();
    std::size_t start = 0;
    while (start < text_.size() && static_cast<int>(tokens_.size()) < kMaxTokens) {
        const std::size_t at = text_.find_first_not_of(" \t\n\r", start);
        if (at == std::string::npos) break;
        const std::size_t end = text_.find_first_of(" \t\n\r", at);
        tokens_.push_back(text_.substr(at, end == std::string::npos ? std::string::npos : end - at));
        start = end == std::string::npos ? text_.size() : end;
    }
}

const char* CKeywordParser::GetFirst() {
    cursor_ = 1;
    return tokens_.empty() ? nullptr : tokens_[0].c_str();
}

const char* CKeywordParser::GetNext() {
    if (cursor_ >= static_cast<std::int32_t>(tokens_.size())) return nullptr;
    return tokens_[static_cast<std::size_t>(cursor_++)].c_str();
}

// ---------------------------------------------------------------- the converters

void RegisterConverterFactory(CDBConverterFactory factory) {
    std::lock_guard<std::mutex> g(FactoryLock());
    Factories().push_back(std::move(factory));
}

std::unique_ptr<CDBConverterBase> MakeConverter(const CDBConverterRequest& request) {
    std::lock_guard<std::mutex> g(FactoryLock());
    for (const auto& factory : Factories())
        if (auto made = factory(request)) return made;
    return nullptr;
}

}  // namespace cat

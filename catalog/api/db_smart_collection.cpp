#include "catalog/api/db_smart_collection.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <ctime>
#include <regex>

#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "catalog/tables/db_table_set.h"
#include "platform/system/text.h"
#include "platform/xbase/relate4.h"

namespace cat {

namespace {

constexpr char kValueSeparator = '\x04';

// The values of a phrase and how many the text names (one more than its
// separators; the values are the non-empty pieces).
struct Values {
    std::vector<std::string> items;
    std::size_t count = 1;
};

Values SplitValues(const std::string& text) {
    Values v;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(kValueSeparator, start);
        const std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty()) v.items.push_back(piece);
        if (end == std::string::npos) break;
        ++v.count;
        start = end + 1;
    }
    return v;
}

bool IsNumberText(const std::string& s) {
    static const std::regex number(R"([+-]?[0-9]+(\.[0-9]+)?(/[+-]?[0-9]+(\.[0-9]+)?)?)");
    return std::regex_match(s, number);
}

std::string Join(const std::vector<std::string>& parts, const char* by) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? by : "") + parts[i];
    return out;
}

std::string DateTimeCall(CDBTimestamp t) {
    const DateParts p = SplitTimestamp(t);
    return "DATETIME( " + std::to_string(p.year) + ", " + std::to_string(p.month) + ", " + std::to_string(p.day) +
           ", " + std::to_string(p.hour) + ", " + std::to_string(p.minute) + ", " + std::to_string(p.second) + ", " +
           std::to_string(p.msec) + ")";
}

// The offset of local time from UTC now, in FILETIME ticks.
std::int64_t LocalOffsetTicks() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::int64_t>(local.tm_gmtoff) * 10000000LL;
}

bool EndOfWalk(int kit) { return kit == xbase::r4eof || kit == xbase::r4after; }

}  // namespace

int CDBSmartCollectionQuery::resolve(const std::string& rawName, Field& f) {
    const std::string name = [&] {
        const auto a = rawName.find_first_not_of(' '), b = rawName.find_last_not_of(' ');
        return a == std::string::npos ? std::string() : rawName.substr(a, b - a + 1);
    }();
    char* end = nullptr;
    const long long id = std::strtoll(name.c_str(), &end, 10);
    if (id != 0 && end && *end == '\0') {
        CDBFieldSetFieldRec rec;
        if (tables_.FieldSetFieldTable()->FindFieldByID(id, rec) != DB_OK) return DB_BAD_ARGUMENT;
        f.id = id;
        f.kind = rec.DATA_TYPE;
        f.column = rec.COL_NAME;
        if (sys::EqualsNoCase(f.column, "KEYWORDS")) {
            f.keywords = true;
            return DB_OK;
        }
        // Columns of the metadata sub-tables are the search engine's.
        if (rec.FS_TABL_ID != 0 && f.kind != 9 && f.kind != 11) return DB_NOT_IMPLEMENTED;
    } else {
        static const struct {
            const char* name;
            int kind;
            const char* column;
        } kNamed[] = {{"CRC", 0, "CRC"},         {"NAME", 5, "NAME"},          {"FolderID", 1, "FOLDER_ID"},
                      {"AssetID", 1, "ASSET_ID"}, {"FileTypeID", 1, "FILE_TP_ID"}, {"SortOrder", 0, "SORT_ORDER"}};
        const auto* hit = std::find_if(std::begin(kNamed), std::end(kNamed),
                                       [&](const auto& n) { return sys::EqualsNoCase(n.name, name); });
        if (hit == std::end(kNamed)) return sys::EqualsNoCase(name, "AssetTypeID") ? DB_NOT_IMPLEMENTED : DB_BAD_ARGUMENT;
        f.kind = hit->kind;
        f.column = hit->column;
    }
    if (xbase::Field4* column = tables_.AssetTable()->GetField(f.column)) f.width = column->len();
    return DB_OK;
}

int CDBSmartCollectionQuery::AddRule(const CDBQueryPhraseRec& rule) {
    CDBAssetTable* assets = tables_.AssetTable();
    if (!assets || !assets->IsOpen()) return DB_TABLE_NOT_OPEN;
    Field f;
    int rc = resolve(rule.Field, f);
    if (rc != DB_OK) return rc;
    const Values values = SplitValues(rule.Value);
    if (f.keywords) return keywordRule(rule.Operator, values.items);
    switch (f.kind) {
        case 0: case 1: case 2: case 8: case 10: {
            std::vector<std::string> v = values.items;
            v.resize(std::max(v.size(), values.count));
            return numberTerms(f, rule.Operator, v);
        }
        case 3:
            if (rule.Operator != 1 && rule.Operator != 2) return DB_NOT_IMPLEMENTED;
            terms_.push_back("(" + f.column + " = " + (rule.Operator == 1 ? "1" : "-1") + ")");
            return DB_OK;
        case 4: return dateTerms(f, rule.Operator, rule.Value1, rule.Value2);
        case 5: return textTerms(f, rule.Operator, values.items);
        case 6: return memoRule(f, rule.Operator, values.items);
        case 9: case 11: return listRule(rule.Operator, values.items);
        default: return DB_NOT_IMPLEMENTED;
    }
}

int CDBSmartCollectionQuery::numberTerms(const Field& f, int op, const std::vector<std::string>& values) {
    for (const std::string& v : values)
        if (!IsNumberText(v) && !((op == 7 || op == 13) && sys::EqualsNoCase(v, "NULL"))) return DB_NOT_IMPLEMENTED;
    const std::string& x = f.column;
    auto each = [&](const char* cmp, const char* by) {
        std::vector<std::string> parts;
        for (const std::string& v : values) parts.push_back("(" + x + " " + cmp + " " + v + ")");
        terms_.push_back("(" + Join(parts, by) + ")");
        return DB_OK;
    };
    auto one = [&](const char* cmp) {
        if (values.size() != 1) return DB_NOT_IMPLEMENTED;
        terms_.push_back("(" + x + " " + cmp + " " + values[0] + ")");
        return DB_OK;
    };
    switch (op) {
        case 1: case 8: return values.empty() ? DB_NOT_IMPLEMENTED : each("=", ".OR.");
        case 2: return values.empty() ? DB_NOT_IMPLEMENTED : each("<>", ".AND.");
        case 3: return one("<");
        case 4: return one("<=");
        case 5: return one(">");
        case 6: return one(">=");
        case 7: case 13: {
            if (values.size() < 2 || values.size() % 2) return DB_NOT_IMPLEMENTED;
            std::vector<std::vector<std::string>> pairs;
            for (std::size_t i = 0; i < values.size(); i += 2) {
                std::vector<std::string> t;
                if (!sys::EqualsNoCase(values[i], "NULL")) t.push_back("(" + x + " >= " + values[i] + ")");
                if (!sys::EqualsNoCase(values[i + 1], "NULL")) t.push_back("(" + x + " <= " + values[i + 1] + ")");
                if (t.empty()) return DB_NOT_IMPLEMENTED;
                pairs.push_back(t);
            }
            // One range goes in as top-level terms, which the kit can answer
            // from the column's index.
            if (pairs.size() == 1) {
                terms_.insert(terms_.end(), pairs[0].begin(), pairs[0].end());
                return DB_OK;
            }
            std::vector<std::string> any;
            for (const auto& t : pairs) any.push_back("(" + Join(t, " .AND. ") + ")");
            terms_.push_back("(" + Join(any, ".OR.") + ")");
            return DB_OK;
        }
        default: return DB_NOT_IMPLEMENTED;
    }
}

int CDBSmartCollectionQuery::memoRule(const Field& f, int op, const std::vector<std::string>& rawValues) {
    if (rawValues.empty() || (op != 1 && op != 2 && op != 8 && op != 10 && op != 11)) return DB_NOT_IMPLEMENTED;
    std::vector<std::string> values;
    for (const std::string& v : rawValues) values.push_back(sys::UpperCase(v));
    CDBAssetTable* assets = tables_.AssetTable();
    const std::string column = f.column;
    rowTests_.push_back([assets, column, values, op] {
        const std::string text = sys::UpperCase(assets->GetMemoText(column.c_str()));
        for (const std::string& v : values) {
            const bool hit = op == 10 ? text.find(v) != std::string::npos : text == v;
            if (op == 2 && hit) return false;
            if (op != 2 && hit) return true;
        }
        return op == 2;
    });
    return DB_OK;
}

int CDBSmartCollectionQuery::textTerms(const Field& f, int op, const std::vector<std::string>& rawValues) {
    std::vector<std::string> values;
    for (const std::string& v : rawValues) values.push_back(sys::UpperCase(v));
    const std::string x = "UPPER(" + f.column + ")";
    auto lit = [](const std::string& v) { return CDBTableBase::QuoteString(v); };
    auto padded = [&](const std::string& v) { return "PADR(" + lit(v) + "," + std::to_string(f.width) + ")"; };
    auto joined = [&](const std::function<std::string(const std::string&)>& term, const char* by) {
        if (values.empty()) return DB_NOT_IMPLEMENTED;
        std::vector<std::string> parts;
        for (const std::string& v : values) parts.push_back(term(v));
        terms_.push_back("(" + Join(parts, by) + ")");
        return DB_OK;
    };
    if (op == 10) return joined([&](const std::string& v) { return "(" + lit(v) + " $ " + x + ")"; }, ".OR.");
    auto one = [&](const char* cmp) {
        if (values.size() != 1) return DB_NOT_IMPLEMENTED;
        terms_.push_back("(" + x + " " + cmp + " " + padded(values[0]) + ")");
        return DB_OK;
    };
    switch (op) {
        case 1: case 8: return joined([&](const std::string& v) { return "(" + x + " = " + padded(v) + ")"; }, ".OR.");
        case 2: return joined([&](const std::string& v) { return "(" + x + " <> " + padded(v) + ")"; }, ".AND.");
        case 3: return one("<");
        case 4: return one(">");
        case 5: return one("<=");
        case 6: return one(">=");
        case 7: case 13:
            if (values.size() != 2) return DB_NOT_IMPLEMENTED;
            terms_.push_back("(" + x + " >= " + padded(values[0]) + ")");
            terms_.push_back("(" + x + " <= " + padded(values[1]) + ")");
            return DB_OK;
        case 11: return joined([&](const std::string& v) { return "(" + x + " = " + padded(v) + ")"; }, ".OR.");
        default: return DB_NOT_IMPLEMENTED;
    }
}

int CDBSmartCollectionQuery::dateTerms(const Field& f, int op, std::uint64_t first, std::uint64_t second) {
    std::uint64_t from = first < 10000 ? 0 : first, to = second < 10000 ? 0 : second;
    switch (op) {
        case 4:  // up to the one date given; with two, from the first to the second
            if (from && !to) std::swap(from, to);
            break;
        case 6:  // from the one date given; with two, from the first to the second
            if (!from && to) std::swap(from, to);
            break;
        case 7: break;
        case 13: {
            // A moving range: as long as the one given, ending now.
            if (!from || !to || to < from) return DB_NOT_IMPLEMENTED;
            const std::uint64_t length = to - from;
            to = static_cast<std::uint64_t>(static_cast<std::int64_t>(TimestampNow()) + LocalOffsetTicks());
            from = to > length ? to - length : 0;
            break;
        }
        default: return DB_NOT_IMPLEMENTED;
    }
    // The date the record was added is kept in UTC; rules give local times.
    if (sys::EqualsNoCase(f.column, "RECCREDATE")) {
        const std::int64_t offset = LocalOffsetTicks();
        if (from) from = static_cast<std::uint64_t>(static_cast<std::int64_t>(from) - offset);
        if (to) to = static_cast<std::uint64_t>(static_cast<std::int64_t>(to) - offset);
    }
    const std::string& x = f.column;
    if (from) terms_.push_back("(" + x + " >= " + DateTimeCall(from) + ")");
    if (to && !from) terms_.push_back("(" + x + " > DATETIME( 1000, 1, 1, 0, 0, 0, 0))");
    if (to) terms_.push_back("(" + x + " <= " + DateTimeCall(to) + ")");
    return DB_OK;
}

void CDBSmartCollectionQuery::restrict(const std::set<std::int64_t>& ids) {
    if (!only_) {
        only_ = ids;
        return;
    }
    std::set<std::int64_t> both;
    std::set_intersection(only_->begin(), only_->end(), ids.begin(), ids.end(), std::inserter(both, both.end()));
    only_ = std::move(both);
}

int CDBSmartCollectionQuery::listRule(int op, const std::vector<std::string>& values) {
    if ((op != 8 && op != 9) || values.empty()) return DB_NOT_IMPLEMENTED;
    CDBLookupValueItemTable* items = tables_.LookupValueItemTable();
    std::optional<std::set<std::int64_t>> result;
    for (const std::string& v : values) {
        const long long item = std::strtoll(v.c_str(), nullptr, 10);
        if (item == 0) return DB_NOT_IMPLEMENTED;
        CDBIDVector ids;
        if (const int rc = items->GetAssetsOfListItem(item, ids); rc != DB_OK) return rc;
        std::set<std::int64_t> holders(ids.begin(), ids.end());
        if (!result) result = std::move(holders);
        else if (op == 8) result->insert(holders.begin(), holders.end());
        else {
            std::set<std::int64_t> both;
            std::set_intersection(result->begin(), result->end(), holders.begin(), holders.end(),
                                  std::inserter(both, both.end()));
            result = std::move(both);
        }
    }
    restrict(*result);
    return DB_OK;
}

int CDBSmartCollectionQuery::keywordRule(int op, const std::vector<std::string>& values) {
    // A rule on keywords names keywords: the assets given any keyword whose
    // name meets it.
    CDBKeywordTable* keywords = tables_.KeywordTable();
    Field name;
    name.column = "NAME";
    if (xbase::Field4* column = keywords->GetField("NAME")) name.width = column->len();
    CDBSmartCollectionQuery nameQuery(tables_);
    if (const int rc = nameQuery.textTerms(name, op, values); rc != DB_OK) return rc;
    nameQuery.terms_.push_back(".NOT. DELETED()");
    std::set<std::int64_t> holders;
    CDBIDVector matched;
    const int rc = keywords->VisitQueryRows(nameQuery.Query(), [&] {
        matched.push_back(keywords->GetIDField("KW_ID"));
        return true;
    });
    if (rc != DB_OK) return rc;
    for (std::int64_t keyword : matched) {
        CDBIDVector ids;
        if (const int got = tables_.JoinKeywordAssetTable()->GetGroupAssetIDs(keyword, ids); got != DB_OK) return got;
        holders.insert(ids.begin(), ids.end());
    }
    restrict(holders);
    return DB_OK;
}

std::string CDBSmartCollectionQuery::Query() const { return Join(terms_, " .AND. "); }

int CDBSmartCollectionQuery::Run(CDBIDVector& ids) {
    CDBAssetTable* assets = tables_.AssetTable();
    if (!assets || !assets->IsOpen()) return DB_TABLE_NOT_OPEN;
    ids.clear();
    plan_.clear();
    if (terms_.empty() && rowTests_.empty()) {
        if (only_) ids.assign(only_->begin(), only_->end());
        return DB_OK;
    }
    std::vector<std::string> all = terms_;
    all.push_back(".NOT. DELETED()");
    const std::string query = Join(all, " .AND. ");
    xbase::Relate4set rel(*assets->GetData4());
    rel.querySet(query.c_str());
    int kit = rel.top();
    for (; kit == 0; kit = rel.skip(1)) {
        const std::int64_t id = assets->GetIDField("ASSET_ID");
        if (only_ && !only_->count(id)) continue;
        bool meets = true;
        for (const auto& test : rowTests_) meets = meets && test();
        if (meets) ids.push_back(id);
    }
    plan_ = rel.plan();
    rel.free();
    std::sort(ids.begin(), ids.end());
    return EndOfWalk(kit) ? DB_OK : assets->MapKitResult(kit);
}

}  // namespace cat

// The free-text step: assets whose texts, or the names of their folder,
// keywords, categories or persons, hold any (or every) of a few strings.
// Texts that the catalog's word index covers are looked up there first;
// names come from the small tables that hold them.
#include <algorithm>
#include <unordered_set>

#include "catalog/api/db_field_set_interface.h"
#include "catalog/search/db_search.h"
#include "catalog/search/db_search_expressions.h"
#include "catalog/search/db_search_index.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_fts_word_table.h"
#include "catalog/tables/db_sub_table.h"
#include "platform/system/text.h"

namespace cat {

using namespace search_index;

namespace {

// The expressions take the first ten strings, and the first 18 fields.
constexpr long kExpressionStrings = 10;
constexpr std::size_t kExpressionFields = 18;
// With at most this many kept assets, their texts are read directly.
constexpr std::size_t kReadKeptTexts = 50000;

// Characters that cut the word index's texts into words.
constexpr const char* kWordCuts = " \t+|";

// The part of the string that any text holding the string holds inside
// one of its indexed words: the longest piece between cuts, without the
// punctuation the index trims from words. Empty when there is none.
std::string WordProbe(const std::string& s) {
    std::string best;
    std::size_t i = 0;
    while (i <= s.size()) {
        std::size_t end = s.find_first_of(kWordCuts, i);
        if (end == std::string::npos) end = s.size();
        // A piece cut off at the string's end may continue in the text: only
        // its trimmed inside is sure to be in one word, which it still is.
        std::string piece = FTSTrimWord(std::string_view(s).substr(i, end - i));
        if (piece.size() > best.size()) best = piece;
        i = end + 1;
    }
    return best;
}

}  // namespace

std::string CDBSearch::stringJoin(const char* form) const {
    std::string out;
    const long n = std::min(stringCount_, kExpressionStrings);
    const char* connector = (flags_ & SearchFlag::STRING_OR_ALL) ? " .AND. " : " .OR. ";
    for (long i = 0; i < n; ++i) {
        std::string term = form;
        const std::size_t at = term.find("%s");
        term.replace(at, 2, MakeXBaseStringLiteral(strings_[i]));
        out += (i ? connector : "") + term;
    }
    return out;
}

int CDBSearch::namesMatching(CDBTableBase& table, std::map<std::int64_t, std::string>& names) {
    names.clear();
    xbase::Data4& rows = *table.GetData4();
    xbase::Expr4 test;
    const std::string expr = stringJoin("UPPER(%s) $ UPPER(NAME)");
    if (test.parse(rows, expr.c_str()) != 0) {
        const int code = table.GetCode4().errorCode;
        return context_->CheckKitResult(code ? code : -1);
    }
    const long n = rows.recCount();
    for (long r = 1; r <= n; ++r) {
        if (rows.go(r) != 0 || rows.deleted() || !test.isTrue()) continue;
        names.emplace(table.GetIDField(table.IDFieldName()), table.GetFieldText("NAME"));
    }
    return DB_OK;
}

int CDBSearch::collectNameMatches(std::vector<NameRow>& rows, std::vector<std::int64_t>& out) {
    std::stable_sort(rows.begin(), rows.end(), [](const NameRow& a, const NameRow& b) { return a.order < b.order; });
    const bool every = flags_ & SearchFlag::STRING_OR_ALL, words = flags_ & SearchFlag::STRING_OR_WORDS;
    auto anyWord = [&](const std::string& name) {
        for (long i = 0; i < stringCount_; ++i)
            if (HasWord(name, strings_[i])) return true;
        return false;
    };
    // With every string, a later row of the asset can take it out again.
    std::vector<std::int64_t> scratch;
    std::unordered_set<std::int64_t> inScratch;
    for (const NameRow& row : rows) {
        const bool hit = !words || anyWord(row.name);
        if (!every) {
            if (hit) out.push_back(row.assetId);
        } else if (hit) {
            if (inScratch.insert(row.assetId).second) scratch.push_back(row.assetId);
        } else if (inScratch.erase(row.assetId)) {
            scratch.erase(std::find(scratch.begin(), scratch.end(), row.assetId));
        }
    }
    out.insert(out.end(), scratch.begin(), scratch.end());
    return DB_OK;
}

int CDBSearch::assetsOfWord(const std::string& probe, std::int64_t fieldId, std::vector<std::int64_t>& out) {
    CDBTableBase& words = *tm_->FTSWordTable();
    CDBTableBase& joins = *tm_->FTSJoinTable();
    const std::string want = sys::UpperCase(probe);
    // The words that hold the probe; a word as long as the key may go on
    // past what the key keeps and is taken as well.
    std::vector<long> wordRows;
    int rc = WalkFrom(words, "FTSWORDTAG", std::string(), [&](const std::string& key, long r) {
        std::string w = key;
        while (!w.empty() && w.back() == ' ') w.pop_back();
        if (w.size() >= static_cast<std::size_t>(FTS_WORD_KEY_LEN) || sys::UpperCase(w).find(want) != std::string::npos)
            wordRows.push_back(r);
        return true;
    });
    if (rc != DB_OK) return rc;
    for (long r : wordRows) {
        if (words.GetData4()->go(r) != 0) continue;
        std::vector<long> rows;
        rc = RowsOfID(joins, "FTS_ID_TAG", words.GetIDField("FTSWORD_ID"), [&](long j) {
            rows.push_back(j);
            return true;
        });
        if (rc != DB_OK) return rc;
        for (long j : rows) {
            if (joins.GetData4()->go(j) != 0 || joins.GetData4()->deleted()) continue;
            if (joins.GetIDField("FLD_SET_ID") == fieldId) out.push_back(joins.GetIDField("ASSET_ID"));
        }
    }
    SortUnique(out);
    return DB_OK;
}

int CDBSearch::matchFieldWords(const std::vector<CDBFieldSetFieldRec>& fields, const std::vector<std::int64_t>* filter,
                               std::vector<std::int64_t>& out) {
    const bool every = flags_ & SearchFlag::STRING_OR_ALL, words = flags_ & SearchFlag::STRING_OR_WORDS;
    // The table each field lives in, positioned on an asset's row.
    auto tableOf = [&](const CDBFieldSetFieldRec& f) -> CDBTableBase* {
        if (f.FS_TABL_ID == 0) return assets_;
        CDBSubTableBase* sub = tm_->SubTable(f.FS_TABL_ID);
        return sub && sub->IsOpen() ? sub : nullptr;
    };
    auto position = [&](CDBTableBase& table, std::int64_t asset) {
        const long r = FirstRowOfID(table, "ID_ND_TAG", asset);
        return r && table.GetData4()->go(r) == 0 && !table.GetData4()->deleted();
    };
    auto text = [&](CDBTableBase& table, const CDBFieldSetFieldRec& f) {
        return f.DATA_TYPE == FV_MEMO ? table.GetMemoText(f.COL_NAME.c_str()) : table.GetFieldText(f.COL_NAME.c_str());
    };
    // Whole words: some field of the list holds every string (or any) as a word.
    auto wordsPass = [&](std::int64_t asset) {
        for (const CDBFieldSetFieldRec& f : fields) {
            CDBTableBase* table = tableOf(f);
            if (!table || !position(*table, asset)) continue;
            const std::string t = text(*table, f);
            long found = 0;
            for (long i = 0; i < stringCount_; ++i) found += HasWord(t, strings_[i]);
            if (every ? found == stringCount_ : found > 0) return true;
        }
        return false;
    };
    const bool wordIndex = tm_->FTSWordTable() && tm_->FTSWordTable()->IsOpen() && tm_->FTSJoinTable() &&
                           tm_->FTSJoinTable()->IsOpen();

    for (std::size_t fi = 0; fi < fields.size() && fi < kExpressionFields; ++fi) {
        const CDBFieldSetFieldRec& f = fields[fi];
        CDBTableBase* table = tableOf(f);
        if (!table) return DB_TABLE_NOT_OPEN;
        xbase::Expr4 test;
        const std::string expr = stringJoin(("UPPER(%s) $ UPPER(" + f.COL_NAME + ")").c_str()) + " .AND. .NOT. DELETED()";
        if (test.parse(*table->GetData4(), expr.c_str()) != 0) {
            const int code = table->GetCode4().errorCode;
            return context_->CheckKitResult(code ? code : -1);
        }
        // Candidates: the kept assets when they are few, else the assets the
        // word index gives for the strings the expression takes, else every
        // row of the table.
        std::vector<std::int64_t> candidates;
        bool decided = false;
        if (filter && filter->size() <= kReadKeptTexts) {
            candidates = *filter;
            decided = true;
        } else if (wordIndex && f.IS_FULLTXT == 1) {
            decided = true;
            std::vector<std::int64_t> common;
            const long n = std::min(stringCount_, kExpressionStrings);
            for (long i = 0; i < n && decided; ++i) {
                const std::string probe = WordProbe(strings_[i]);
                if (probe.empty()) {
                    decided = false;
                    break;
                }
                std::vector<std::int64_t> assetsOfString;
                if (int rc = assetsOfWord(probe, f.FLD_SET_ID, assetsOfString); rc != DB_OK) return rc;
                if (i == 0) {
                    common = std::move(assetsOfString);
                } else if (flags_ & SearchFlag::STRING_OR_ALL) {
                    KeepCommon(common, assetsOfString);
                } else {
                    common.insert(common.end(), assetsOfString.begin(), assetsOfString.end());
                    SortUnique(common);
                }
            }
            if (decided) {
                candidates = std::move(common);
                if (filter) KeepCommon(candidates, *filter);
            }
        }
        if (!decided) {
            int rc = WalkFrom(*table, "ID_ND_TAG", std::string(), [&](const std::string& key, long) {
                candidates.push_back(static_cast<std::int64_t>(CDBTableBase::NumberOfKey(key)));
                return true;
            });
            if (rc != DB_OK) return rc;
            SortUnique(candidates);
            if (filter) KeepCommon(candidates, *filter);
        }
        for (std::int64_t asset : candidates) {
            if (!position(*table, asset) || !test.isTrue()) continue;
            if (words && !wordsPass(asset)) continue;
            out.push_back(asset);
        }
    }
    return DB_OK;
}

int CDBSearch::doStringORSearch() {
    if (!strings_) return DB_BAD_ARGUMENT;
    std::vector<std::int64_t> filterList;
    const bool open = filterIds(filterList);
    const std::vector<std::int64_t>* filter = open ? &filterList : nullptr;
    std::vector<std::int64_t> out;
    if ((open && filterList.empty()) || (!open && !(flags_ & SearchFlag::STRING_OR_WHOLE_CATALOG)))
        return writeStep(kStringOR, out);
    auto kept = [&](std::int64_t asset) { return !filter || Contains(*filter, asset); };
    int rc = DB_OK;
    const unsigned flags = flags_;
    const bool b25 = flags & SearchFlag::PERSON_MODE_25, b26 = flags & SearchFlag::PERSON_MODE_26;

    // The field-set texts.
    if (stringFields_ && stringFieldCount_ > 0) {
        CDBFieldSetInterface* fieldSets = context_->FieldSetInterface();
        std::vector<CDBFieldSetFieldRec> fields;
        for (long i = 0; i < stringFieldCount_ && rc == DB_OK; ++i) {
            CDBFieldSetFieldRec f;
            rc = fieldSets ? fieldSets->GetFieldSetFieldInfo(stringFields_[i], &f) : DB_TABLE_NOT_OPEN;
            if (rc == DB_OK && f.DATA_TYPE != FV_STRING && f.DATA_TYPE != FV_MEMO) rc = DB_BAD_ARGUMENT;
            fields.push_back(f);
        }
        if (rc == DB_OK) rc = matchFieldWords(fields, filter, out);
    }
    // Folder names.
    if (rc == DB_OK && (flags & SearchFlag::STRING_OR_FOLDERS)) {
        std::map<std::int64_t, std::string> names;
        rc = namesMatching(*folders_, names);
        std::vector<NameRow> rows;
        xbase::Data4& assetRows = *assets_->GetData4();
        for (const auto& [folder, name] : names) {
            if (rc != DB_OK) break;
            std::vector<long> recs;
            rc = RowsOfID(*assets_, "F_ID_TAG", folder, [&](long r) {
                recs.push_back(r);
                return true;
            });
            for (long r : recs) {
                if (assetRows.go(r) != 0 || assetRows.deleted()) continue;
                const std::int64_t id = assets_->GetIDField("ASSET_ID");
                if (kept(id)) rows.push_back({r, id, name});
            }
        }
        if (rc == DB_OK) rc = collectNameMatches(rows, out);
    }
    // Keyword names: the assets of the keywords (and those below them).
    if (rc == DB_OK && keywordNames_) {
        std::map<std::int64_t, std::string> names;
        rc = namesMatching(*keywords_, names);
        CDBIDVector ids;
        for (const auto& [keyword, name] : names) {
            if (flags & SearchFlag::STRING_OR_WORDS) {
                bool any = false;
                for (long i = 0; i < stringCount_ && !any; ++i) any = HasWord(name, strings_[i]);
                if (!any) continue;
            }
            ids.push_back(keyword);
        }
        std::vector<std::int64_t> assets;
        if (rc == DB_OK && !ids.empty()) rc = doKeywordQuery(ids, true, assets);
        out.insert(out.end(), assets.begin(), assets.end());
    }
    // Category names, through the assignments in the order they were made.
    if (rc == DB_OK && (flags & SearchFlag::STRING_OR_CATEGORIES)) {
        std::map<std::int64_t, std::string> names;
        rc = namesMatching(*categories_, names);
        std::vector<NameRow> rows;
        xbase::Data4& joins = *categoryJoin_->GetData4();
        for (const auto& [category, name] : names) {
            if (rc != DB_OK) break;
            std::vector<long> recs;
            rc = RowsOfID(*categoryJoin_, "CAT_ID_TAG", category, [&](long r) {
                recs.push_back(r);
                return true;
            });
            for (long r : recs) {
                if (joins.go(r) != 0 || joins.deleted()) continue;
                const std::int64_t id = categoryJoin_->GetIDField("ASSET_ID");
                if (kept(id)) rows.push_back({r, id, name});
            }
        }
        if (rc == DB_OK) rc = collectNameMatches(rows, out);
    }
    // Person names: faces whose first recognition (or naming by hand) names
    // a matching person.
    auto personRows = [&](CDBTableBase& links, const char* faceTag, const char* linkField, bool recognition,
                          std::vector<NameRow>& rows) {
        std::map<std::int64_t, std::string> names;
        int r = namesMatching(*persons_, names);
        xbase::Data4& linkRows = *links.GetData4();
        xbase::Data4& faceRows = *faces_->GetData4();
        for (const auto& [person, name] : names) {
            if (r != DB_OK) break;
            std::vector<long> recs;
            r = RowsOfID(links, "PERSON_TAG", person, [&](long x) {
                recs.push_back(x);
                return true;
            });
            for (long x : recs) {
                if (r != DB_OK || linkRows.go(x) != 0 || linkRows.deleted()) continue;
                if (recognition) {
                    const int isAuto = links.GetIntField("ISAUTO");
                    const bool pass = b25 && b26 ? isAuto != 3
                                      : b25      ? (isAuto != 2 && isAuto != 3)
                                      : b26      ? isAuto == 2
                                                 : isAuto != 3;
                    if (!pass) continue;
                }
                const std::int64_t link = links.GetIDField(linkField);
                std::vector<long> faces;
                if (recognition) {
                    r = RowsOfID(*faces_, "DESC_TAG", link, [&](long f) {
                        faces.push_back(f);
                        return true;
                    });
                } else if (const long f = FirstRowOfID(*faces_, "ID_ND_TAG", link)) {
                    faces.push_back(f);
                }
                for (long f : faces) {
                    if (faceRows.go(f) != 0 || faceRows.deleted()) continue;
                    // The face's own first link must be this one.
                    const std::int64_t key = recognition ? faces_->GetIDField("DESC_ID") : faces_->GetIDField("FACE_ID");
                    const std::int64_t asset = faces_->GetIDField("ASSET_ID");
                    if (FirstRowOfID(links, faceTag, key) != x) continue;
                    if (kept(asset)) rows.push_back({f, asset, name});
                }
            }
        }
        return r;
    };
    if (rc == DB_OK && (flags & SearchFlag::STRING_OR_PERSONS)) {
        std::vector<NameRow> rows;
        rc = personRows(*recognized_, "DESC_R_TAG", "DESC_ID_R", true, rows);
        if (rc == DB_OK) rc = collectNameMatches(rows, out);
    }
    if (rc == DB_OK && (flags & SearchFlag::STRING_OR_PERSONS) && (b25 || !b26)) {
        std::vector<NameRow> rows;
        rc = personRows(*manual_, "FAC_ID_TAG", "FACE_ID", false, rows);
        if (rc == DB_OK) rc = collectNameMatches(rows, out);
    }
    const int wrote = writeStep(kStringOR, out);
    return rc == DB_OK ? wrote : rc;
}

}  // namespace cat

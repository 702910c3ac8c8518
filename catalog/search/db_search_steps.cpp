// The steps of a search. Each keeps the assets of the step before it (the
// current result table, when one is open) that meet its criterion, and
// starts from the smaller side: the assets kept so far, each looked up in
// the step's own tags, or the rows those tags name, each tested against
// the assets kept so far.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <unordered_set>

#include "catalog/api/db_field_set_interface.h"
#include "catalog/search/db_search.h"
#include "catalog/search/db_search_expressions.h"
#include "catalog/search/db_search_index.h"
#include "catalog/tables/db_activity_tables.h"
#include "catalog/tables/db_asset_join_table.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_face_tables.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_sub_table.h"
#include "catalog/tables/db_tree_tables.h"
#include "platform/system/text.h"

namespace cat {

using namespace search_index;

namespace {

constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();
// Walking a key costs far less than reading and testing a row: a tag range
// up to this many times the smallest candidate set is still worth walking
// to narrow the set.
constexpr std::size_t kNarrowFactor = 2;
constexpr std::int64_t kDayTicks = 864000000000LL;

// Equal ignoring ASCII case and blanks.
bool SameWords(const char* a, const std::string& b) {
    std::size_t j = 0;
    for (; a && *a; ++a) {
        if (*a == ' ') continue;
        while (j < b.size() && b[j] == ' ') ++j;
        if (j == b.size() || std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(b[j])))
            return false;
        ++j;
    }
    while (j < b.size() && b[j] == ' ') ++j;
    return j == b.size();
}

// A tag of the table keyed by the column alone (every row, or the live ones).
const xbase::TagData* ColumnTag(xbase::Data4& data, const std::string& column) {
    static const std::string live = ".NOT.DELETED()";
    for (int i = 0; i < data.numTags(); ++i) {
        xbase::Tag4 t = data.tag(i);
        const char* filter = t.filter();
        if (filter && *filter && !SameWords(filter, live)) continue;
        if (SameWords(t.expr(), column)) return t.internal();
    }
    return nullptr;
}

void SortRows(std::vector<long>& rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
}

std::string TimeKey(CDBTimestamp t) {
    std::int32_t jd = 0, ms = 0;
    if (!TimestampToJulian(t, jd, ms)) return {};
    return xbase::Expr4::dateTimeKey(jd, ms);
}

// Whether a whole-table walk (n rows) costs less than looking up each of m
// kept assets.
bool WalkTable(std::size_t tableRows, std::size_t kept) { return tableRows <= kept * 4; }

// The rows of a table joined to assets that a step reads, in row order: with
// kept assets few beside the table, the rows of each through the asset tag;
// else every row.
int CandidateRows(CDBTableBase& table, const char* assetTag, bool filtered, const std::vector<std::int64_t>& filter,
                  std::vector<long>& rows) {
    xbase::Data4& data = *table.GetData4();
    if (filtered && !WalkTable(static_cast<std::size_t>(data.recCount()), filter.size())) {
        for (std::int64_t id : filter) {
            const int rc = RowsOfID(table, assetTag, id, [&](long r) {
                rows.push_back(r);
                return true;
            });
            if (rc != DB_OK) return rc;
        }
    } else {
        const long n = data.recCount();
        for (long r = 1; r <= n; ++r) rows.push_back(r);
    }
    SortRows(rows);
    return DB_OK;
}

}  // namespace

// ---------------------------------------------------------------- group ids

int CDBSearch::groupAndBelow(CDBTableBase* tree, std::int64_t id, bool below, CDBIDVector& out) {
    if (!below) {
        out.push_back(id);
        return DB_OK;
    }
    CDBIDVector ids;
    const int rc = static_cast<CDBTreeTable*>(tree)->GetSubtreeIDs(id, ids);
    out.insert(out.end(), ids.begin(), ids.end());
    return rc;
}

int CDBSearch::groupAssets(CDBTableBase* join, const CDBIDVector& groups, std::vector<std::int64_t>& out) {
    auto* table = static_cast<CDBAssetJoinTable*>(join);
    for (std::int64_t g : groups) {
        CDBIDVector ids;
        if (int rc = table->GetGroupAssetIDs(g, ids); rc != DB_OK) return rc;
        out.insert(out.end(), ids.begin(), ids.end());
    }
    SortUnique(out);
    return DB_OK;
}

int CDBSearch::groupAssetsAmong(CDBTableBase* join, const CDBIDVector& groups, const std::vector<std::int64_t>& among,
                                std::vector<std::int64_t>& out) {
    auto* table = static_cast<CDBAssetJoinTable*>(join);
    // A group's pair keys are read in a row far faster than each kept asset
    // is looked up in them: up to this many keys per kept asset.
    constexpr std::size_t kKeysPerLookup = 64;
    const std::size_t cap = among.size() * kKeysPerLookup + 256;
    out.clear();
    for (std::int64_t g : groups) {
        CDBIDVector ids;
        bool over = false;
        const std::string prefix = CDBTableBase::PairKey10(g, 0).substr(0, 10);
        int rc = table->WalkTagKeys(table->PairTag(), prefix, [&](const std::string& key, long) {
            if (ids.size() >= cap) {
                over = true;
                return false;
            }
            ids.push_back(static_cast<std::int64_t>(std::strtoll(key.c_str() + 10, nullptr, 10)));
            return true;
        });
        if (rc != DB_OK) return rc;
        if (over) {
            ids = among;
            if ((rc = table->KeepAssetsOfGroup(g, ids)) != DB_OK) return rc;
        } else {
            SortUnique(ids);
            KeepCommon(ids, among);
        }
        out.insert(out.end(), ids.begin(), ids.end());
    }
    SortUnique(out);
    return DB_OK;
}

long CDBSearch::assetRecNo(std::int64_t assetId) { return FirstRowOfID(*assets_, "ID_ND_TAG", assetId); }

// ---------------------------------------------------------------- the field query

namespace {

// One way to name the Asset rows a field query can keep: the rows (or the
// asset ids) it gives hold every one the query keeps.
struct CandidateSource {
    bool byId = false;
    // Collects row numbers (asset ids); over is set (and the walk stops) past cap.
    std::function<int(std::vector<std::int64_t>& out, std::size_t cap, bool& over)> collect;
    bool done = false;
    std::size_t exceeded = 0;  // the cap it went past, 0 when not tried
    std::vector<std::int64_t> values;
};

}  // namespace

int CDBSearch::doFieldQuery() {
    xbase::Data4& asset = *assets_->GetData4();
    std::vector<CandidateSource> sources;
    auto add = [&](bool byId, std::function<int(std::vector<std::int64_t>&, std::size_t, bool&)> f) {
        CandidateSource s;
        s.byId = byId;
        s.collect = std::move(f);
        sources.push_back(std::move(s));
    };
    // Entries of one tag (visit gets the row), counted against the cap.
    auto capped = [](std::vector<std::int64_t>& out, std::size_t cap, bool& over) {
        return [&out, cap, &over](long recNo) {
            if (out.size() >= cap) {
                over = true;
                return false;
            }
            out.push_back(recNo);
            return true;
        };
    };

    const bool restricted = steps_[kRestriction].open;
    if (restricted)
        add(true, [&, this](std::vector<std::int64_t>& out, std::size_t cap, bool& over) {
            out = written(kRestriction);
            over = out.size() > cap;
            return DB_OK;
        });
    // The assets of the keywords, categories and collections asked for: the
    // later steps keep only those, so the field query need not look further.
    struct Group {
        CDBTableBase *tree, *join;
        const CDBIDVector* ids;
        bool below;
    };
    const Group groups[] = {{keywords_, keywordJoin_, &keywordIds_, true},
                            {categories_, categoryJoin_, &categoryIds_, (flags_ & SearchFlag::CATEGORIES_BELOW) != 0},
                            {collections_, collectionJoin_, &collectionIds_,
                             (flags_ & SearchFlag::COLLECTIONS_BELOW) != 0}};
    for (const Group& g : groups) {
        if (g.ids->empty()) continue;
        add(true, [&, g](std::vector<std::int64_t>& out, std::size_t cap, bool& over) {
            CDBIDVector all;
            for (std::int64_t id : *g.ids)
                if (int rc = groupAndBelow(g.tree, id, g.below, all); rc != DB_OK) return rc;
            if (int rc = groupAssets(g.join, all, out); rc != DB_OK) return rc;
            over = out.size() > cap;
            return DB_OK;
        });
    }
    if (!folderSet_.empty())
        add(false, [&](std::vector<std::int64_t>& out, std::size_t cap, bool& over) {
            for (std::int64_t folder : folderSet_)
                if (int rc = RowsOfID(*assets_, "F_ID_TAG", folder, capped(out, cap, over)); rc != DB_OK || over)
                    return rc;
            return DB_OK;
        });
    if (fieldFlags_)
        add(false, [&](std::vector<std::int64_t>& out, std::size_t cap, bool& over) {
            for (const char* tag : {"DBUPOFFTAG", "FACEEPTAG"})
                if (int rc = RowsOfID(*assets_, tag, 1, capped(out, cap, over)); rc != DB_OK || over) return rc;
            return DB_OK;
        });
    // Key ranges of the phrases and date ranges on tagged Asset columns.
    for (const KeyHint& hint : hints_) {
        const xbase::TagData* tag = ColumnTag(asset, hint.column);
        if (!tag || (tag->keyType != 'N' && tag->keyType != 'T')) continue;
        add(false, [&, tag](std::vector<std::int64_t>& out, std::size_t cap, bool& over) {
            for (const auto& span : hint.spans) {
                auto key = [&](const KeyHint::Bound& b) -> std::string {
                    if (!b.set) return {};
                    return tag->keyType == 'N' ? xbase::Expr4::numberKey(b.number) : TimeKey(b.time);
                };
                const std::string low = key(span.first), high = key(span.second);
                auto take = capped(out, cap, over);
                const int rc = WalkFrom(*assets_, tag->name.c_str(), low, [&](const std::string& k, long recNo) {
                    return (high.empty() || k.compare(0, high.size(), high) <= 0) && take(recNo);
                });
                if (rc != DB_OK || over) return rc;
            }
            return DB_OK;
        });
    }

    // The first source found under rising caps is the base; the others of
    // its kind narrow it when they are not much larger.
    CandidateSource* best = nullptr;
    for (std::size_t cap : {std::size_t(4096), std::size_t(65536), std::size_t(1) << 20, kUnlimited}) {
        for (CandidateSource& s : sources) {
            if (s.exceeded >= cap) continue;
            bool over = false;
            s.values.clear();
            if (s.collect(s.values, cap, over) != DB_OK) {
                s.exceeded = kUnlimited;  // not usable
                continue;
            }
            if (over) {
                s.exceeded = cap;
                continue;
            }
            s.done = true;
            SortUnique(s.values);
            best = &s;
            break;
        }
        if (best) break;
    }
    const bool byId = best && best->byId;
    std::vector<std::int64_t> candidates;
    if (best) {
        candidates = best->values;
        for (CandidateSource& s : sources) {
            if (&s == best || s.byId != byId || candidates.empty()) continue;
            const std::size_t cap = candidates.size() * kNarrowFactor + 64;
            if (!s.done) {
                if (s.exceeded >= cap) continue;  // known to be larger (or unusable)
                bool over = false;
                s.values.clear();
                if (s.collect(s.values, cap, over) != DB_OK || over) continue;
                s.done = true;
                SortUnique(s.values);
            }
            KeepCommon(candidates, s.values);
        }
    } else {
        // No criterion with an index of its own: the rows that are not online.
        bool over = false;
        int rc = WalkFrom(*assets_, "ONLINE_TAG", std::string(), [&](const std::string&, long recNo) {
            return capped(candidates, kUnlimited, over)(recNo);
        });
        if (rc != DB_OK) return rc;
        SortUnique(candidates);
    }

    // The relation of the query: the file types and their asset types, the
    // metadata tables of the phrases (keep). The restriction is tested on
    // the asset's id.
    std::unordered_set<std::int64_t> allowed;
    if (restricted) allowed.insert(written(kRestriction).begin(), written(kRestriction).end());
    xbase::Relate4set relation(asset);
    bool slaves = false;
    xbase::Data4* assetTypeRows = nullptr;
    const bool lookups = (internal_ & kRelateLookupValues) != 0;
    if (lookups) {
        // The lookup values join the query through the asset's id.
        filter_ += " .AND. (ASSET_ID = " + std::string(xbase::d4alias(*lookupValues_->GetData4())) + "->ASSET_ID)";
        internal_ |= kRelateFileTypes;
    }
    if (internal_ & kRelateFileTypes) {
        xbase::Tag4 tag(*fileTypes_->GetData4(), "ID_TAG");
        xbase::Relate4 ft = relation.createSlave(*fileTypes_->GetData4(), "FILE_TP_ID", tag);
        if (!ft.isValid()) return context_->CheckKitResult(-1);
        ft.type(xbase::relate4exact);
        if (internal_ & kRelateAssetTypes) {
            assetTypeRows = assetTypeJoin_->GetData4();
            xbase::Tag4 join(*assetTypeRows, "FTYPID_TAG");
            if (!ft.createSlave(*assetTypeRows, "FILE_TP_ID", join).isValid()) return context_->CheckKitResult(-1);
        }
        slaves = true;
    }
    for (auto& [id, table] : phraseTables_) {
        xbase::Tag4 tag(*table->GetData4(), "ID_ND_TAG");
        if (!relation.createSlave(*table->GetData4(), "ASSET_ID", tag).isValid())
            return context_->CheckKitResult(-1);
        slaves = true;
    }
    xbase::Expr4 query;
    if (query.parse(asset, filter_.c_str()) != 0) {
        const int code = assets_->GetCode4().errorCode;
        return context_->CheckKitResult(code ? code : -1);
    }
    if (query.type() != 'L') return context_->CheckKitResult(-1);

    xbase::Field4* idField = assets_->GetField("ASSET_ID");
    xbase::Field4* folderField = assets_->GetField("FOLDER_ID");
    if (!idField || !folderField) return DB_TABLE_NOT_OPEN;
    xbase::Data4* values = lookupValues_->GetData4();
    std::vector<std::int64_t> kept;
    // Tests the Asset row the table stands on.
    auto test = [&]() -> int {
        if (slaves) {
            const int positioned = relation.doAll();
            if (positioned == xbase::relate4skipRec) return 0;
            if (positioned < 0) return context_->CheckKitResult(positioned);
            if (assetTypeRows && !assetTypeRows->eof() && assetTypeRows->recNo() > 0 && assetTypeRows->deleted())
                return 0;
        }
        const std::int64_t id = static_cast<std::int64_t>(idField->getDouble());
        if (restricted && !allowed.count(id)) return 0;
        if (!folderSet_.empty() && !folderSet_.count(static_cast<std::int64_t>(folderField->getDouble()))) return 0;
        if (lookups) {
            // The asset's live lookup values whose item a phrase asks for.
            std::vector<long> rows;
            std::vector<long> counts(itemPhrases_.size(), 0);
            int rc = RowsOfID(*lookupValues_, "AID_ND_TAG", id, [&](long recNo) {
                rows.push_back(recNo);
                return true;
            });
            if (rc != DB_OK) return rc;
            long first = 0;
            for (long r : rows) {
                if (values->go(r) != 0 || values->deleted()) continue;
                std::string key = lookupValues_->GetFieldText("FSF_LLI_CB");
                while (!key.empty() && key.back() == ' ') key.pop_back();
                if (!anyItems_.count(key)) continue;
                if (!first) first = r;
                for (std::size_t k = 0; k < itemPhrases_.size(); ++k)
                    if (itemPhrases_[k].pairs.count(key)) ++counts[k];
            }
            if (!first) return 0;
            for (std::size_t k = 0; k < itemPhrases_.size(); ++k) {
                const ItemPhrase& p = itemPhrases_[k];
                if (p.all ? counts[k] < static_cast<long>(p.pairs.size()) : counts[k] == 0) return 0;
            }
            values->go(first);
        }
        if (!query.isTrue()) {
            const int code = assets_->GetCode4().errorCode;
            return code < 0 ? context_->CheckKitResult(code) : 0;
        }
        kept.push_back(id);
        return 0;
    };
    int rc = DB_OK;
    if (byId) {
        IdRowFinder finder(*assets_, "ID_ND_TAG");
        rc = finder.Start();
        for (std::size_t i = 0; i < candidates.size() && rc == DB_OK; ++i) {
            bool found = false;
            rc = finder.GoTo(candidates[i], found);
            if (rc == DB_OK && found) {
                const int t = test();
                if (t > 0) rc = t;
            }
        }
    } else {
        for (std::size_t i = 0; i < candidates.size() && rc == DB_OK; ++i) {
            if (asset.go(static_cast<long>(candidates[i])) != 0 || asset.deleted()) continue;
            const int t = test();
            if (t > 0) rc = t;
        }
    }
    relation.free(0);
    if (rc != DB_OK) return rc;
    SortUnique(kept);
    return writeStep(kFieldQuery, kept);
}

// ---------------------------------------------------------------- keywords, categories, collections

int CDBSearch::doKeywordQuery(const CDBIDVector& keywordIds, bool any, std::vector<std::int64_t>& out) {
    out.clear();
    // Each listed keyword with those below it.
    std::vector<CDBIDVector> perKeyword;
    for (std::int64_t id : keywordIds) {
        CDBIDVector ids;
        if (int rc = groupAndBelow(keywords_, id, true, ids); rc != DB_OK) return rc;
        perKeyword.push_back(std::move(ids));
    }
    std::vector<std::int64_t> filter;
    const bool filtered = filterIds(filter);
    for (std::size_t k = 0; k < perKeyword.size(); ++k) {
        std::vector<std::int64_t> assets;
        const int rc = filtered ? groupAssetsAmong(keywordJoin_, perKeyword[k], filter, assets)
                                : groupAssets(keywordJoin_, perKeyword[k], assets);
        if (rc != DB_OK) return rc;
        if (k == 0) {
            out = std::move(assets);
        } else if (any) {
            out.insert(out.end(), assets.begin(), assets.end());
            SortUnique(out);
        } else {
            KeepCommon(out, assets);
        }
    }
    if (filtered) {
        KeepCommon(out, filter);
    } else {
        // Only assets the catalog has.
        std::erase_if(out, [&](std::int64_t id) { return FirstRowOfID(*assets_, "ID_TAG", id) == 0; });
    }
    return DB_OK;
}

int CDBSearch::doKeywordPhraseQuery() {
    xbase::Data4* data = keywords_->GetData4();
    xbase::Code4& code = assets_->GetCode4();
    xbase::Expr4 expr;
    std::vector<std::int64_t> kept;
    int rc = DB_OK;
    if (expr.parse(*data, keywordPhrase_.c_str()) != 0) {
        rc = context_->CheckKitResult(code.errorCode ? code.errorCode : -1);
    } else {
        const char* name = "CStringORExpKeywordPharese";
        xbase::expr4calcDelete(code, name);
        if (xbase::expr4calcCreate(code, expr, name) != 0) {
            rc = context_->CheckKitResult(code.errorCode ? code.errorCode : -1);
        } else {
            calcs_.push_back(name);
            CDBIDVector ids;
            rc = keywords_->VisitQueryRows(std::string(name) + "()", [&] {
                if (!data->deleted()) ids.push_back(keywords_->GetIDField("KW_ID"));
                return true;
            });
            if (rc == DB_OK && !ids.empty()) rc = doKeywordQuery(ids, true, kept);
        }
    }
    const int wrote = writeStep(kKeywordPhrase, kept);
    return rc == DB_OK ? wrote : rc;
}

int CDBSearch::doGroupQuery(bool categories, bool fill) {
    const CDBIDVector& listed = categories ? categoryIds_ : collectionIds_;
    const bool below = flags_ & (categories ? SearchFlag::CATEGORIES_BELOW : SearchFlag::COLLECTIONS_BELOW);
    const bool every = flags_ & (categories ? SearchFlag::ALL_CATEGORIES : SearchFlag::ALL_COLLECTIONS);
    CDBTableBase* tree = categories ? categories_ : collections_;
    CDBTableBase* join = categories ? categoryJoin_ : collectionJoin_;
    const StepTable step = categories ? kCategory : kCollection;
    std::vector<std::int64_t> filter;
    const bool filtered = filterIds(filter);

    // Every listed group (with those below it) must hold the asset, or any.
    std::vector<CDBIDVector> sets;
    CDBIDVector scratch;
    int rc = DB_OK;
    for (std::int64_t id : listed) {
        CDBIDVector ids;
        if ((rc = groupAndBelow(tree, id, below, ids)) != DB_OK) break;
        scratch.insert(scratch.end(), ids.begin(), ids.end());
        sets.push_back(std::move(ids));
    }
    FirstOfEach(scratch);
    if (every && !below) {
        // Without groups below, every group of the scratch list counts once.
        sets.clear();
        for (std::int64_t g : scratch) sets.push_back({g});
    }
    std::vector<std::int64_t> kept;
    auto assetsOf = [&](const CDBIDVector& groups, std::vector<std::int64_t>& out) {
        return filtered ? groupAssetsAmong(join, groups, filter, out) : groupAssets(join, groups, out);
    };
    if (rc == DB_OK) {
        if (!every) {
            rc = assetsOf(scratch, kept);
        } else {
            for (std::size_t k = 0; k < sets.size() && rc == DB_OK; ++k) {
                std::vector<std::int64_t> assets;
                rc = assetsOf(sets[k], assets);
                if (k == 0) kept = std::move(assets);
                else KeepCommon(kept, assets);
            }
        }
    }
    if (rc == DB_OK) {
        if (filtered) KeepCommon(kept, filter);
        else std::erase_if(kept, [&](std::int64_t id) { return assetRecNo(id) == 0; });
    }
    const int wrote = writeStep(step, kept);
    if (rc == DB_OK) rc = wrote;
    if (fill && rc == DB_OK) {
        const std::size_t n = kept.size();
        for (std::size_t j = 0; j < n && rc == DB_OK; ++j)
            rc = addAssetRec(kept[j], static_cast<int>(100 * (j + 1) / n), true);
        if (queue_ && rc == DB_OK) rc = postBatch(REQUEST_OK, 100);
    }
    return rc;
}

int CDBSearch::doNoGroupQuery(StepTable step, CDBTableBase* joinTable) {
    std::vector<std::int64_t> filter, kept;
    if (!filterIds(filter)) {
        // Without an earlier step every live asset is looked at.
        int rc = WalkFrom(*assets_, "ID_ND_TAG", std::string(), [&](const std::string& key, long) {
            filter.push_back(static_cast<std::int64_t>(CDBTableBase::NumberOfKey(key)));
            return true;
        });
        if (rc != DB_OK) return rc;
    }
    const bool noFolderEntries = flags_ & SearchFlag::NO_FOLDER_ENTRIES;
    xbase::Tag4 tag = joinTable->GetTag("ASS_ID_TAG");
    if (!tag.isValid()) return DB_NO_TAG;
    for (std::int64_t id : filter) {
        const int k = tag.seek(static_cast<double>(id));
        if (k == 0) continue;
        if (k < 0) return joinTable->MapKitResult(k);
        if (noFolderEntries) {
            const long row = assetRecNo(id);
            if (!row || assets_->GetData4()->go(row) != 0 || assets_->GetIDField("FILE_TP_ID") == 1) continue;
        }
        kept.push_back(id);
    }
    return writeStep(step, kept);
}

// ---------------------------------------------------------------- tags of the Asset table

int CDBSearch::doTaggedQuery(bool tagged) {
    std::vector<std::int64_t> filter, kept;
    const bool filtered = filterIds(filter);
    xbase::Data4& data = *assets_->GetData4();
    int rc = DB_OK;
    if (tagged && (!filtered || WalkTable(static_cast<std::size_t>(data.recCount()) / 16, filter.size()))) {
        // The tagged rows, from their own tag.
        std::vector<long> rows;
        rc = WalkFrom(*assets_, "TAGGEDTAG", std::string(), [&](const std::string&, long recNo) {
            rows.push_back(recNo);
            return true;
        });
        for (long r : rows) {
            if (data.go(r) != 0 || data.deleted()) continue;
            const std::int64_t id = assets_->GetIDField("ASSET_ID");
            if (!filtered || Contains(filter, id)) kept.push_back(id);
        }
        SortUnique(kept);
    } else {
        if (!filtered) {
            rc = WalkFrom(*assets_, "ID_ND_TAG", std::string(), [&](const std::string& key, long) {
                filter.push_back(static_cast<std::int64_t>(CDBTableBase::NumberOfKey(key)));
                return true;
            });
        }
        for (std::int64_t id : filter) {
            const long row = assetRecNo(id);
            if (!row || data.go(row) != 0 || data.deleted()) continue;
            const int t = assets_->GetIntField("TAGGED");
            if (tagged ? t > 0 : t != 1) kept.push_back(id);
        }
    }
    const int wrote = writeStep(tagged ? kTagged : kUntagged, kept);
    return rc == DB_OK ? wrote : rc;
}

// ---------------------------------------------------------------- activities

int CDBSearch::doActivityQuery() {
    std::string expr;
    std::set<std::int64_t> activityIds;
    for (const CDBActivityQueryRec& q : activities_) {
        DateParts from, to;
        from.year = q.Year;
        from.month = q.Month;
        from.day = 1;
        to = from;
        if (++to.month > 12) {
            to.month = 1;
            ++to.year;
        }
        std::string range;
        FormatDateRangeExpr("ACT_DATE", JoinTimestamp(from), JoinTimestamp(to), range, true);
        range += " .AND. (ACT_ID = " + std::to_string(q.ActivityID) + ")";
        expr += (expr.empty() ? "(" : " .OR. (") + range + ")";
        activityIds.insert(q.ActivityID);
    }
    xbase::Data4& rows = *activityJoin_->GetData4();
    xbase::Expr4 test;
    if (test.parse(rows, expr.c_str()) != 0) {
        const int code = activityJoin_->GetCode4().errorCode;
        return context_->CheckKitResult(code ? code : -1);
    }
    std::vector<std::int64_t> filter;
    const bool filtered = filterIds(filter);
    // The join rows of the activities asked for, or of the kept assets.
    std::vector<long> candidates;
    int rc = DB_OK;
    std::size_t activityRows = 0;
    for (std::int64_t a : activityIds) {
        const std::string prefix = CDBJoinActivityAssetTable::PairKey(a, 0).substr(0, 17);
        rc = WalkFrom(*activityJoin_, "AAJ_TAG", prefix, [&](const std::string& key, long recNo) {
            if (key.compare(0, prefix.size(), prefix) != 0) return false;
            candidates.push_back(recNo);
            return ++activityRows <= 4 * filter.size() + 64 || !filtered;
        });
        if (rc != DB_OK) return rc;
    }
    if (filtered && activityRows > 4 * filter.size() + 64) {
        candidates.clear();
        for (std::int64_t id : filter) {
            rc = RowsOfID(*activityJoin_, "ASS_ID_TAG", id, [&](long recNo) {
                candidates.push_back(recNo);
                return true;
            });
            if (rc != DB_OK) return rc;
        }
    }
    SortRows(candidates);  // the join table's own order
    std::vector<std::int64_t> kept;
    for (long r : candidates) {
        if (rows.go(r) != 0 || rows.deleted() || !test.isTrue()) continue;
        const std::int64_t id = activityJoin_->GetIDField("ASSET_ID");
        if (!filtered || Contains(filter, id)) kept.push_back(id);
    }
    return writeStep(kActivity, kept);
}

// ---------------------------------------------------------------- persons and faces

namespace {

// The recognitions a person query takes, by the mode bits 25, 26, 27.
bool RecognitionCounts(unsigned flags, int isAuto) {
    const bool b25 = flags & SearchFlag::PERSON_MODE_25, b26 = flags & SearchFlag::PERSON_MODE_26,
               b27 = flags & SearchFlag::PERSON_MODE_27;
    if (!b27) {
        if (!b25) return b26 ? isAuto == 2 : isAuto == 0;
        return b26 ? isAuto != 3 : (isAuto != 2 && isAuto != 3);
    }
    if (!b25) return b26 ? (isAuto == 2 || isAuto == 3) : isAuto == 3;
    return b26 ? true : isAuto != 2;
}

}  // namespace

int CDBSearch::collectPersonAssets(const CDBIDVector& personIds, std::vector<std::int64_t>& out) {
    out.clear();
    std::vector<std::int64_t> filter;
    const bool filtered = filterIds(filter);
    CDBIDVector persons = personIds;
    FirstOfEach(persons);
    xbase::Data4& recognized = *recognized_->GetData4();
    xbase::Data4& faces = *faces_->GetData4();
    xbase::Data4& manual = *manual_->GetData4();
    auto keep = [&](std::int64_t asset) {
        if (!filtered || Contains(filter, asset)) out.push_back(asset);
    };
    // Faces whose descriptor is recognised as one of the persons.
    for (std::int64_t person : persons) {
        std::vector<long> rows;
        int rc = RowsOfID(*recognized_, "PERSON_TAG", person, [&](long r) {
            rows.push_back(r);
            return true;
        });
        if (rc != DB_OK) return rc;
        for (long r : rows) {
            if (recognized.go(r) != 0 || recognized.deleted()) continue;
            if (!RecognitionCounts(flags_, recognized_->GetIntField("ISAUTO"))) continue;
            std::vector<long> faceRows;
            rc = RowsOfID(*faces_, "DESC_TAG", recognized_->GetIDField("DESC_ID_R"), [&](long f) {
                faceRows.push_back(f);
                return true;
            });
            if (rc != DB_OK) return rc;
            for (long f : faceRows)
                if (faces.go(f) == 0 && !faces.deleted()) keep(faces_->GetIDField("ASSET_ID"));
        }
    }
    // Faces named by hand.
    const bool b25 = flags_ & SearchFlag::PERSON_MODE_25;
    const bool b26 = flags_ & SearchFlag::PERSON_MODE_26, b27 = flags_ & SearchFlag::PERSON_MODE_27;
    if (b25 || (!b26 && !b27)) {
        for (std::int64_t person : persons) {
            std::vector<long> rows;
            int rc = RowsOfID(*manual_, "PERSON_TAG", person, [&](long r) {
                rows.push_back(r);
                return true;
            });
            if (rc != DB_OK) return rc;
            for (long r : rows) {
                if (manual.go(r) != 0 || manual.deleted()) continue;
                const long f = FirstRowOfID(*faces_, "ID_ND_TAG", manual_->GetIDField("FACE_ID"));
                if (f && faces.go(f) == 0 && !faces.deleted()) keep(faces_->GetIDField("ASSET_ID"));
            }
        }
    }
    FirstOfEach(out);
    return DB_OK;
}

int CDBSearch::doPersonQuery() {
    if (!(flags_ & SearchFlag::ALL_PERSONS)) {
        std::vector<std::int64_t> kept;
        const int rc = collectPersonAssets(personIds_, kept);
        const int wrote = writeStep(kPerson, kept);
        return rc == DB_OK ? wrote : rc;
    }
    // Every person: each narrows the assets of the one before; the first
    // that finds nothing ends the walk.
    for (std::int64_t person : personIds_) {
        std::vector<std::int64_t> kept;
        if (int rc = collectPersonAssets({person}, kept); rc != DB_OK) return rc;
        if (int rc = writeStep(kPerson, kept); rc != DB_OK) return rc;
        if (kept.empty()) break;
    }
    return DB_OK;
}

int CDBSearch::doFaceQuery(int isAuto) {
    std::vector<std::int64_t> filter;
    const bool filtered = filterIds(filter);
    xbase::Data4& faces = *faces_->GetData4();
    xbase::Data4& assetRows = *assets_->GetData4();
    // The faces of the kept assets, or every face.
    std::vector<long> rows;
    int rc = DB_OK;
    if (filtered && !WalkTable(static_cast<std::size_t>(faces.recCount()), filter.size())) {
        for (std::int64_t id : filter) {
            rc = RowsOfID(*faces_, "ASS_ID_TAG", id, [&](long r) {
                rows.push_back(r);
                return true;
            });
            if (rc != DB_OK) return rc;
        }
    } else {
        rc = WalkFrom(*faces_, "ID_ND_TAG", std::string(), [&](const std::string&, long r) {
            rows.push_back(r);
            return true;
        });
        if (rc != DB_OK) return rc;
    }
    SortRows(rows);  // the face table's own order
    std::vector<std::int64_t> kept;
    for (long r : rows) {
        if (faces.go(r) != 0 || faces.deleted()) continue;
        const std::int64_t asset = faces_->GetIDField("ASSET_ID");
        if (filtered && !Contains(filter, asset)) continue;
        const long a = FirstRowOfID(*assets_, "ID_TAG", asset);
        if (!a || assetRows.go(a) != 0 || assetRows.deleted()) continue;
        // The face's first recognition and (unnamed faces) its first naming by hand.
        std::int64_t recognizedPerson = 0, manualPerson = 0;
        int auto_ = 0;
        const long rec = FirstRowOfID(*recognized_, "DESC_R_TAG", faces_->GetIDField("DESC_ID"));
        if (rec && recognized_->GetData4()->go(rec) == 0) {
            recognizedPerson = recognized_->GetIDField("PERSON_ID");
            auto_ = recognized_->GetIntField("ISAUTO");
        }
        if (isAuto) {
            if (!rec || auto_ != isAuto) continue;
        } else {
            const long m = FirstRowOfID(*manual_, "FAC_ID_TAG", faces_->GetIDField("FACE_ID"));
            if (m && manual_->GetData4()->go(m) == 0) manualPerson = manual_->GetIDField("PERSON_ID");
            if (!((recognizedPerson == 0 && manualPerson == 0) || auto_ == 3)) continue;
        }
        kept.push_back(asset);
    }
    return writeStep(kPerson, kept);
}

// ---------------------------------------------------------------- media and thumbnails

int CDBSearch::doMediaQuery() {
    std::int64_t tableId = 0;
    if (tm_->FieldSetTableTable()->FindTableID("AssetMedia", tableId) != DB_OK) return DB_NOT_FOUND;
    CDBSubTableBase* media = tm_->SubTable(tableId);
    if (!media || !media->IsOpen()) return DB_NOT_FOUND;
    xbase::Data4& rows = *media->GetData4();
    xbase::Expr4 test;
    if (test.parse(rows, "(UPPER(COL00150)+'|' <> UPPER(\"|\"))") != 0) {
        const int code = media->GetCode4().errorCode;
        return context_->CheckKitResult(code ? code : -1);
    }
    std::vector<std::int64_t> filter;
    const bool filtered = filterIds(filter);
    std::vector<long> candidates;
    if (const int rc = CandidateRows(*media, "ID_ND_TAG", filtered, filter, candidates); rc != DB_OK) return rc;
    std::vector<std::int64_t> kept;
    for (long r : candidates) {
        if (rows.go(r) != 0 || rows.deleted() || !test.isTrue()) continue;
        const std::int64_t id = media->GetIDField("ASSET_ID");
        if (!filtered || Contains(filter, id)) kept.push_back(id);
    }
    return writeStep(kMedia, kept);
}

int CDBSearch::doThumbnailQuery() {
    std::vector<std::int64_t> filter;
    const bool filtered = filterIds(filter);
    xbase::Data4& rows = *thumbs_->GetData4();
    std::vector<long> candidates;
    if (const int rc = CandidateRows(*thumbs_, "AID_ND_TAG", filtered, filter, candidates); rc != DB_OK) return rc;
    std::vector<std::int64_t> kept;
    for (long r : candidates) {
        if (rows.go(r) != 0 || rows.deleted()) continue;
        const std::int64_t id = thumbs_->GetIDField("ASSET_ID");
        if (!filtered || Contains(filter, id)) kept.push_back(id);
    }
    return writeStep(kThumbnail, kept);
}

}  // namespace cat

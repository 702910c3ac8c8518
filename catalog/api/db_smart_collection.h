// The members of a smart collection: its rules (query phrases: a field, an
// operator, values separated by the character 4, two dates) become one kit
// query over the Asset table, whose terms the kit answers from the column's
// index tag where the column has one; list fields and keywords are answered
// from their own tables' indexes. All rules must hold.
//
// Operators: 1 equals, 2 differs, 3 to 6 the ordered comparisons (numbers:
// <, <=, >, >=; texts: <, >, <=, >=), 7 and 13 ranges, 8 any of, 9 all of
// (list fields), 10 contains, 11 equals ignoring case.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/engine/db_record_classes.h"
#include "catalog/engine/db_records.h"

namespace cat {

class CDBTableSet;

class CDBSmartCollectionQuery {
public:
    explicit CDBSmartCollectionQuery(CDBTableSet& tables) : tables_(tables) {}

    // Adds one rule: 1030 for a field the catalog does not know, 1042 for a
    // field, kind or operator these rules cannot take, and for values that
    // do not fit the operator.
    int AddRule(const CDBQueryPhraseRec& rule);
    // The ids, ascending, of the live assets meeting every rule added.
    int Run(CDBIDVector& ids);

    // The kit query built so far, and how the kit read the Asset table for
    // the last run ("tag <name> <op>" through an index, "scan" otherwise).
    std::string Query() const;
    const std::string& Plan() const { return plan_; }

private:
    struct Field {
        std::string column;
        int kind = 0;
        int width = 0;  // fixed-width texts
        std::int64_t id = 0;
        bool keywords = false;
    };
    int resolve(const std::string& name, Field& f);
    int numberTerms(const Field& f, int op, const std::vector<std::string>& values);
    int textTerms(const Field& f, int op, const std::vector<std::string>& values);
    // Memo texts are not part of kit expressions: their rules test each row.
    int memoRule(const Field& f, int op, const std::vector<std::string>& values);
    int dateTerms(const Field& f, int op, std::uint64_t first, std::uint64_t second);
    int listRule(int op, const std::vector<std::string>& values);
    int keywordRule(int op, const std::vector<std::string>& values);
    // Keeps only the ids of the set in the running restriction.
    void restrict(const std::set<std::int64_t>& ids);

    CDBTableSet& tables_;
    std::vector<std::string> terms_;  // the query's conjuncts
    std::vector<std::function<bool()>> rowTests_;  // on the Asset table's current row
    std::optional<std::set<std::int64_t>> only_;  // assets the list rules allow
    std::string plan_;
};

}  // namespace cat

// Field-set field records reachable by display name and by id: the id
// collection owns the records, the name index only points into it.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/engine/collection_class.h"
#include "catalog/engine/db_records.h"

namespace cat {

class CDBFieldSetFieldRecStrMap : public CollectionClassBase<std::string, CDBFieldSetFieldRec> {
public:
    CDBFieldSetFieldRecStrMap() : CollectionClassBase<std::string, CDBFieldSetFieldRec>(false) {}
    ~CDBFieldSetFieldRecStrMap() override { RemoveAll(); }

    using CollectionClassBase<std::string, CDBFieldSetFieldRec>::Add;
    // Adds the record under its display name and under its id: true only
    // when both take it. When either refuses, neither keeps it and the
    // caller still owns the record.
    bool Add(const std::string& dispName, CDBFieldSetFieldRec* rec) override {
        if (!rec || !ByID().Owns()) return false;
        if (!CollectionClassBase<std::string, CDBFieldSetFieldRec>::Add(dispName, rec)) return false;
        if (ById_.Find(static_cast<std::int64_t>(rec->FLD_SET_ID)) || !ById_.Add(static_cast<std::int64_t>(rec->FLD_SET_ID), rec)) {
            CollectionClassBase<std::string, CDBFieldSetFieldRec>::Remove(dispName);
            return false;
        }
        return true;
    }
    // Destroys the records through the id collection and empties the index.
    void RemoveAll() {
        CollectionClassBase<std::string, CDBFieldSetFieldRec>::RemoveAll();
        ById_.RemoveAll();
    }
    void Clear() { RemoveAll(); }
    CDBFieldSetFieldRec* FindByID(std::int64_t id) const { return ById_.Find(id); }
    const CollectionClass<CDBFieldSetFieldRec>& ByID() const { return ById_; }

private:
    CollectionClass<CDBFieldSetFieldRec> ById_;
};

}  // namespace cat

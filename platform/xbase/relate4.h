// Relations: a master table with nested slaves, walked as one row set.
//
// A slave is positioned from its parent's current record through a master
// expression seeked in the slave's tag: exact (108) takes the first match,
// scan (109) gives one row per match, approx (110) takes the match or the next
// key. A parent row without a match is dropped (106), kept with the slave on a
// blank record (105, the default), or ends the walk (107). A query keeps only
// the rows where it is true; a sort orders them. A query `expr = const` or a
// range on the expression of one of the master's tags reads only that key range.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/data4.h"

namespace xbase {

class Relate4set;
class Relate4;
Relate4* relate4createSlave(Relate4* master, Data4* slave, const char* masterExpr, Tag4* slaveTag);

class Relate4 {
public:
    Relate4() = default;
    bool isValid() const { return node_ != nullptr; }
    Data4* data() const;
    int type(int relateType);     // relate4exact, relate4scan, relate4approx
    int errorAction(int action);  // relate4blank, relate4skipRec, relate4terminate
    // Adds a slave under this relation: masterExpr is evaluated on this
    // relation's table and seeked in slaveTag of slave.
    Relate4 createSlave(Data4& slave, const char* masterExpr, const Tag4& slaveTag);

    struct Node;

protected:
    friend class Relate4set;
    friend Relate4* relate4createSlave(Relate4* master, Data4* slave, const char* masterExpr, Tag4* slaveTag);
    Relate4set* set_ = nullptr;
    Node* node_ = nullptr;
};

class Relate4set : public Relate4 {
public:
    Relate4set();
    explicit Relate4set(Data4& master);
    ~Relate4set();
    Relate4set(const Relate4set&) = delete;
    Relate4set& operator=(const Relate4set&) = delete;

    int init(Data4& master);
    int querySet(const char* expr);  // null or empty: every row
    int sortSet(const char* expr);
    int skipEnable(int on) { skipEnabled_ = on != 0; return 0; }
    // 0 positioned on the first row, 3 when there is none, negative on errors,
    // relate4terminate when a row without a match ends the walk.
    int top();
    int bottom();
    int skip(long n = 1);   // 0, 3 after the last row, 4 before the first
    int skipMaster(long n = 1);  // to the next row with another master record
    long count();           // rows of the walk
    int free(int closeFiles = 0);
    // Positions the slaves for the master's current record (first match each).
    int doAll();
    // Which rows the last walk read through a tag key range (for tests and tracing).
    const std::string& plan() const { return plan_; }

private:
    friend class Relate4;
    int build();
    int expand(size_t nodeIndex, std::vector<long>& recs, std::vector<std::vector<long>>& out, int& status);
    int position(size_t row);
    std::vector<long> candidates(bool& ordered);

    std::unique_ptr<Node> root_;
    std::vector<Node*> order_;  // depth-first
    std::string query_, sort_;
    bool skipEnabled_ = false;
    bool built_ = false;
    std::vector<std::vector<long>> rows_;
    long cursor_ = -1;
    std::string plan_;
};

// The kit's C-style names.
Relate4set* relate4init(Data4* master);
Relate4* relate4createSlave(Relate4* master, Data4* slave, const char* masterExpr, Tag4* slaveTag);
int relate4type(Relate4* r, int type);
int relate4errorAction(Relate4* r, int action);
int relate4querySet(Relate4set* r, const char* expr);
int relate4sortSet(Relate4set* r, const char* expr);
int relate4skipEnable(Relate4set* r, int on);
long relate4count(Relate4set* r);
int relate4top(Relate4set* r);
int relate4bottom(Relate4set* r);
int relate4skip(Relate4set* r, long n);
int relate4skipMaster(Relate4set* r, long n);
int relate4free(Relate4set* r, int closeFiles);  // also deletes r

}  // namespace xbase

// Step progress of a long catalog operation over the requester's result
// queue (or over none): each step text and each advance is posted as
// (text, 0, percent); a refused post means the requester went away, and the
// operation stops at its next step. Destroying the progress ends it.
#pragma once

#include <string>

#include "catalog/engine/db_table_base.h"

namespace cat {

class CQueryResultQueue;

class CDBProgress : public IProgress {
public:
    // postEnd: the end is posted by Finish (an operation that posts its own
    // final record passes false).
    explicit CDBProgress(CQueryResultQueue* queue, bool postEnd = true) : queue_(queue), postEnd_(postEnd) {}
    ~CDBProgress() override { Finish(); }
    CDBProgress(const CDBProgress&) = delete;
    CDBProgress& operator=(const CDBProgress&) = delete;

    // The steps run from start to end (percent follows the position).
    void SetRange(int start, int end);
    // Shows the text and advances by count: 0 when the requester cancelled.
    int Step(const std::string& text, int count) override;
    int Advance(int count) { return Step(text_, count); }
    // The text alone; false when the requester cancelled.
    bool SetStepText(const std::string& text) { return Step(text, 0) != 0; }
    // The failure the end reports.
    void Fail(int code) { failure_ = code; }
    // Posts the end once: (no payload, 513 or the failure, 100).
    void Finish();
    bool Cancelled() const { return cancelled_; }
    int Position() const { return position_; }

private:
    bool post(void* payload, int status, int percent);

    CQueryResultQueue* queue_;
    std::string text_;
    int start_ = 0, end_ = 100, position_ = 0;
    int failure_ = 0;
    bool postEnd_;
    bool cancelled_ = false, finished_ = false;
};

}  // namespace cat

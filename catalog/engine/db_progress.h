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

    // ---- the range-and-step reports of the engine's passes ----
    // The range lower..upper (upper one above lower when the two are equal),
    // the step of one unit and the mode; the position goes to lower, then
    // the text is set as SetText sets it.
    int Start(int ignored, int lower, int upper, int step, const char* text, int mode);
    // Reports a text that differs from the held one (null and empty are no
    // text); 1 when unchanged.
    int SetText(const char* text);
    int StepWithText(const char* text, int n);
    // Moves the position by n steps, or to a value, and reports.
    int Step(int n);
    int SetPos(int value);
    // position x 100 / (upper - lower): from the position itself, so a
    // range that starts above 0 starts above 0 percent.
    double GetPercent() const;
    // The user never cancels a pass through this object; a requester that
    // went away (a refused report) still stops it at its next report.
    int IsCancelled() const { return cancelled_ ? 1 : 0; }
    // Reports the end of the range.
    int FinishRange() { return SetPos(upper_); }
    // The final code posted at the end (513 unless the owner changes it).
    void SetResult(unsigned result) { failure_ = result == static_cast<unsigned>(REQUEST_OK) ? 0 : static_cast<int>(result); }

private:
    bool post(void* payload, int status, int percent);
    // Posts the held text with the position's percentage.
    int report();

    CQueryResultQueue* queue_;
    std::string text_;
    int start_ = 0, end_ = 100, position_ = 0;
    int lower_ = 0, upper_ = 1, step_ = 1, mode_ = 1;
    int failure_ = 0;
    bool postEnd_;
    bool cancelled_ = false, finished_ = false;
};

}  // namespace cat

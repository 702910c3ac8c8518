#include "catalog/engine/db_progress.h"

#include <algorithm>

#include "catalog/engine/query_result_queue.h"

namespace cat {

namespace {

// Queues whose payloads are progress texts.
bool CarriesText(int kind) {
    return kind == 4 || kind == 5 || kind == 6 || kind == 7 || kind == 8 || kind == 10 || kind == 13;
}

}  // namespace

void CDBProgress::SetRange(int start, int end) {
    start_ = start;
    end_ = std::max(start, end);
    position_ = start;
}

bool CDBProgress::post(void* payload, int status, int percent) {
    if (!queue_) return true;
    if (queue_->Push(payload, status, percent)) return true;
    CQueryResultQueue::FreePayload(queue_->PayloadKind(), payload);
    return false;
}

int CDBProgress::Step(const std::string& text, int count) {
    if (cancelled_) return 0;
    text_ = text;
    position_ = std::min(end_, position_ + std::max(0, count));
    const int span = end_ - start_;
    const int percent = span > 0 ? static_cast<int>(100LL * (position_ - start_) / span) : 100;
    void* payload = queue_ && CarriesText(queue_->PayloadKind()) ? new std::string(text) : nullptr;
    if (!post(payload, QUERY_IN_PROGRESS, percent)) cancelled_ = true;
    return cancelled_ ? 0 : 1;
}

int CDBProgress::Start(int, int lower, int upper, int step, const char* text, int mode) {
    lower_ = lower;
    upper_ = upper == lower ? lower + 1 : upper;
    step_ = step;
    mode_ = mode;
    position_ = lower;
    return SetText(text);
}

int CDBProgress::SetText(const char* text) {
    const std::string next = text ? text : "";
    if (next == text_) return 1;
    text_ = next;
    return report();
}

int CDBProgress::StepWithText(const char* text, int n) {
    text_ = text ? text : "";
    position_ += n * step_;
    return report();
}

int CDBProgress::Step(int n) {
    position_ += n * step_;
    return report();
}

int CDBProgress::SetPos(int value) {
    position_ = value;
    return report();
}

double CDBProgress::GetPercent() const { return position_ * 100.0 / (upper_ - lower_); }

int CDBProgress::report() {
    if (cancelled_) return 0;
    const int percent = static_cast<int>(GetPercent());
    void* payload =
        queue_ && !text_.empty() && CarriesText(queue_->PayloadKind()) ? new std::string(text_) : nullptr;
    if (!post(payload, QUERY_IN_PROGRESS, percent)) cancelled_ = true;
    return cancelled_ ? 0 : 1;
}

void CDBProgress::Finish() {
    if (finished_) return;
    finished_ = true;
    if (postEnd_ && !cancelled_) post(nullptr, failure_ ? failure_ : REQUEST_OK, 100);
}

}  // namespace cat

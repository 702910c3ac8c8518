#include "platform/xbase/code4.h"

#include <algorithm>
#include <strings.h>

#include <string>

#include "platform/xbase/data4.h"

namespace xbase {

Code4::Code4() { init(); }

Code4::~Code4() { initUndo(); }

int Code4::init() {
    compatibility = 30;
    accessMode = OPEN4DENY_NONE;
    readOnly = 0;
    lockAttempts = 1;
    lockDelay = 10;
    lockEnforce = 0;
    optimize = OPT4EXCLUSIVE;
    optimizeWrite = OPT4EXCLUSIVE;
    memStartMax = 0;
    memSizeSortPool = 0;
    autoOpen = 1;
    createTemp = 0;
    safety = 1;
    memSizeBlock = 512;
    memoCompress = 0;
    errOpen = 1;
    opening = 0;
    errDefaultUnique = r4unique;
    dateFormatText = "YYYY/MM/DD";
    errorCode = 0;
    errorText_.clear();
    return 0;
}

int Code4::init(long version, int structSize) {
    init();
    if (version != kVersion || structSize != kStructSize)
        return error(e4parm, "engine version " + std::to_string(version) + "/" + std::to_string(structSize) + " is not supported");
    return 0;
}

int Code4::initUndo() {
    const int rc = closeAll();
    pending_.clear();
    calcs.clear();
    return rc;
}

int Code4::closeAll() {
    int first = 0;
    while (!tables_.empty()) {
        Data4* d = tables_.back();
        const int rc = d->close();
        if (rc != 0 && first == 0) first = rc;
        if (!tables_.empty() && tables_.back() == d) tables_.pop_back();
        d->code_ = nullptr;  // the table may outlive this context
    }
    return first;
}

int Code4::error(int code, const std::string& text) {
    errorCode = code;
    errorText_ = text;
    if (errorHook) errorHook(code, text);
    return code;
}

int Code4::errorSet(int code) {
    const int old = errorCode;
    errorCode = code;
    if (code == 0) errorText_.clear();
    return old;
}

Data4* Code4::data(const char* alias) const {
    if (!alias) return nullptr;
    for (Data4* d : tables_)
        if (strcasecmp(d->alias(), alias) == 0) return d;
    return nullptr;
}

void Code4::attach(Data4* d) {
    if (std::find(tables_.begin(), tables_.end(), d) == tables_.end()) tables_.push_back(d);
}

void Code4::detach(Data4* d) {
    tables_.erase(std::remove(tables_.begin(), tables_.end(), d), tables_.end());
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [d](const PendingLock& p) { return p.data == d; }),
                   pending_.end());
}

int Code4::lockAddAll(Data4& d) {
    pending_.push_back({&d, 0});
    return 0;
}

int Code4::lockAdd(Data4& d, long rec) {
    if (rec < 1) return error(e4parm, "record lock needs a record number");
    pending_.push_back({&d, rec});
    return 0;
}

int Code4::lock() {
    std::vector<PendingLock> taken;
    for (const PendingLock& p : pending_) {
        const int rc = p.rec == 0 ? p.data->lockAll() : p.data->lock(p.rec);
        if (rc != 0) {
            for (const PendingLock& t : taken) t.data->unlock();
            return rc;
        }
        taken.push_back(p);
    }
    pending_.clear();
    return 0;
}

void Code4::lockClear() { pending_.clear(); }

int Code4::unlock() {
    int first = 0;
    for (Data4* d : tables_) {
        const int rc = d->unlock();
        if (rc != 0 && first == 0) first = rc;
    }
    return first;
}

}  // namespace xbase

// The engine context: settings, the error state, the open tables and the
// group lock. One context per thread; tables opened in a context belong to it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/xbase_codes.h"

namespace xbase {

class Data4;
struct ExprNode;

class Code4 {
public:
    static constexpr long kVersion = 6503003;
    static constexpr int kStructSize = 1877;

    Code4();
    ~Code4();
    Code4(const Code4&) = delete;
    Code4& operator=(const Code4&) = delete;

    // Resets every setting to its default (and the error state). Answers 0.
    int init();
    // The kit's initialisation with its version and structure size: e4parm when
    // they are not the ones this engine answers to.
    int init(long version, int structSize);
    // Closes every table of the context and resets it; 0 or the first close error.
    int initUndo();
    int closeAll();

    // ---- settings (public, as the callers set them directly) ----
    int compatibility = 30;
    int accessMode = OPEN4DENY_NONE;
    int readOnly = 0;
    int lockAttempts = 1;        // tries before answering 50; WAIT4EVER waits
    int lockDelay = 10;          // milliseconds between tries
    int lockEnforce = 0;         // writes need the record or table locked
    int optimize = OPT4EXCLUSIVE;
    int optimizeWrite = OPT4EXCLUSIVE;
    long memStartMax = 0;        // buffer memory (bytes); advisory
    long memSizeSortPool = 0;    // memory (bytes) an index build keeps keys in per pass over the records; 0: 512 MB
    int autoOpen = 1;            // open the production index with the table
    int createTemp = 0;          // create makes a temporary table removed at close
    int safety = 1;              // create refuses to replace existing files
    int memSizeBlock = 512;      // memo block size of new memo files
    int memoCompress = 0;        // memo compression of new memo files
    int errOpen = 1;             // report open failures as errors (0: answer 70 quietly)
    int opening = 0;             // raised by callers around their open attempts
    int errDefaultUnique = r4unique;
    std::string dateFormatText = "YYYY/MM/DD";

    int dateFormat(const char* fmt) { dateFormatText = fmt ? fmt : ""; return 0; }
    int optStart() { optimizeOn_ = true; return 0; }
    int optSuspend() { optimizeOn_ = false; return 0; }
    bool optimizationOn() const { return optimizeOn_; }

    // ---- errors ----
    int errorCode = 0;
    int error(int code, const std::string& text);  // sets code and text, calls the hook; answers code
    int errorSet(int code = 0);                     // sets the code (0 clears the text too); answers the old code
    const std::string& errorText() const { return errorText_; }
    // Called for every error set through error(); may be empty.
    std::function<void(int code, const std::string& text)> errorHook;

    // ---- tables ----
    Data4* data(const char* alias) const;  // open table by alias (case-insensitive) or null
    const std::vector<Data4*>& tables() const { return tables_; }

    // ---- group lock ----
    int lockAddAll(Data4& d);
    int lockAdd(Data4& d, long rec);
    int lock();        // places every queued lock or none: 0, 50
    void lockClear();  // forgets queued locks
    int unlock();      // releases every lock of every table of the context

    // ---- named calculations ----
    std::map<std::string, std::shared_ptr<ExprNode>> calcs;

private:
    friend class Data4;
    void attach(Data4* d);
    void detach(Data4* d);
    std::vector<Data4*> tables_;
    struct PendingLock { Data4* data; long rec; };  // rec 0 = whole table
    std::vector<PendingLock> pending_;
    std::string errorText_;
    bool optimizeOn_ = true;
};

}  // namespace xbase

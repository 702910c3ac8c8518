// Debug output and the event log.
//
// DebugOut/DebugOutString are the program's debugger-output channel: the text
// goes, exactly as given (no newline added), to standard error when the
// environment variable TOLVEX_DEBUG is set (to anything but "" or "0"), and
// always to every installed ScopedDebugCapture.
//
// ReportEvent writes one entry to the system log (syslog, identity = the
// source name, facility LOG_USER). While a ScopedDebugCapture is installed the
// entry goes to the capture instead, so tests do not fill the user's log; with
// TOLVEX_DEBUG set it is echoed to standard error too.
//
// Everything here is thread-safe.
#pragma once

#include "platform/system/wintypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace sys {

inline constexpr WORD EVENTLOG_SUCCESS = 0x0000;
inline constexpr WORD EVENTLOG_ERROR_TYPE = 0x0001;
inline constexpr WORD EVENTLOG_WARNING_TYPE = 0x0002;
inline constexpr WORD EVENTLOG_INFORMATION_TYPE = 0x0004;
inline constexpr WORD EVENTLOG_AUDIT_SUCCESS = 0x0008;
inline constexpr WORD EVENTLOG_AUDIT_FAILURE = 0x0010;

void DebugOut(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void DebugOutString(std::string_view text);
// UTF-16 text (as some records hold it), converted to UTF-8.
void DebugOutString(std::u16string_view text);

// One entry: the message to the log under `source`. False when the type is
// not one of the EVENTLOG_* values.
bool ReportEvent(WORD type, std::string_view source, std::string_view message);

// The handle-based form: RegisterEventSource(server (ignored, may be null),
// source) gives a handle (null for an empty source); ReportEvent with it writes
// the strings joined by '\n' (category and event id are kept in captures).
HANDLE RegisterEventSource(const char* server, const char* source);
bool ReportEvent(HANDLE eventSource, WORD type, WORD category, DWORD eventId, WORD numStrings,
                 const char* const* strings);
bool DeregisterEventSource(HANDLE eventSource);

struct DebugCaptureAccess;

struct CapturedEvent {
    WORD type = 0;
    WORD category = 0;
    DWORD eventId = 0;
    std::string source;
    std::string message;
};

// Collects the debug output and events of the whole process (all threads)
// while it lives. Several may be installed at once; each sees everything.
class ScopedDebugCapture {
public:
    ScopedDebugCapture();
    ~ScopedDebugCapture();
    ScopedDebugCapture(const ScopedDebugCapture&) = delete;
    ScopedDebugCapture& operator=(const ScopedDebugCapture&) = delete;

    // The debug output as written, all calls concatenated.
    std::string Text() const;
    // Text() split at '\n'; an unfinished last line is included.
    std::vector<std::string> Lines() const;
    bool Contains(std::string_view fragment) const;
    std::vector<CapturedEvent> Events() const;
    void Clear();

private:
    friend struct DebugCaptureAccess;
    std::string text_;
    std::vector<CapturedEvent> events_;
};

}  // namespace sys

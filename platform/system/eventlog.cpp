#include "platform/system/eventlog.h"

#include "platform/system/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <syslog.h>
#include <unistd.h>

namespace sys {

// Appends to a capture; called with the capture list's lock held.
struct DebugCaptureAccess {
    static void Text(ScopedDebugCapture* c, std::string_view text) { c->text_.append(text); }
    static void Event(ScopedDebugCapture* c, const CapturedEvent& e) { c->events_.push_back(e); }
};

namespace {

std::mutex& CaptureMutex() {
    static std::mutex m;
    return m;
}

std::vector<ScopedDebugCapture*>& Captures() {
    static std::vector<ScopedDebugCapture*> list;
    return list;
}

bool DebugToStderr() {
    const char* v = std::getenv("TOLVEX_DEBUG");
    return v && *v && std::strcmp(v, "0") != 0;
}

void WriteStderr(std::string_view text) {
    // One write per piece of output so lines of different threads do not mix.
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

const char* TypeName(WORD type) {
    switch (type) {
        case EVENTLOG_SUCCESS: return "success";
        case EVENTLOG_ERROR_TYPE: return "error";
        case EVENTLOG_WARNING_TYPE: return "warning";
        case EVENTLOG_INFORMATION_TYPE: return "information";
        case EVENTLOG_AUDIT_SUCCESS: return "audit success";
        case EVENTLOG_AUDIT_FAILURE: return "audit failure";
        default: return nullptr;
    }
}

int SyslogPriority(WORD type) {
    switch (type) {
        case EVENTLOG_ERROR_TYPE:
        case EVENTLOG_AUDIT_FAILURE: return LOG_ERR;
        case EVENTLOG_WARNING_TYPE: return LOG_WARNING;
        case EVENTLOG_SUCCESS:
        case EVENTLOG_AUDIT_SUCCESS: return LOG_NOTICE;
        default: return LOG_INFO;
    }
}

bool WriteEvent(const CapturedEvent& e) {
    const char* name = TypeName(e.type);
    if (!name) return false;
    if (DebugToStderr()) WriteStderr(Format("[event %s] %s: %s\n", name, e.source.c_str(), e.message.c_str()));
    std::lock_guard<std::mutex> lock(CaptureMutex());
    if (!Captures().empty()) {
        for (ScopedDebugCapture* c : Captures()) DebugCaptureAccess::Event(c, e);
        return true;
    }
    // openlog keeps the identity pointer: it must outlive the next openlog.
    static std::string ident;
    if (ident != e.source) {
        ident = e.source;
        openlog(ident.c_str(), LOG_PID, LOG_USER);
    }
    syslog(SyslogPriority(e.type), "%s", e.message.c_str());
    return true;
}

struct EventSource {
    std::string name;
};

}  // namespace

void DebugOutString(std::string_view text) {
    if (text.empty()) return;
    if (DebugToStderr()) WriteStderr(text);
    std::lock_guard<std::mutex> lock(CaptureMutex());
    for (ScopedDebugCapture* c : Captures()) DebugCaptureAccess::Text(c, text);
}

void DebugOutString(std::u16string_view text) { DebugOutString(Utf16ToUtf8(text)); }

void DebugOut(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string text = VFormat(fmt, args);
    va_end(args);
    DebugOutString(text);
}

bool ReportEvent(WORD type, std::string_view source, std::string_view message) {
    CapturedEvent e;
    e.type = type;
    e.source = source;
    e.message = message;
    return WriteEvent(e);
}

HANDLE RegisterEventSource(const char*, const char* source) {
    if (!source || !*source) return nullptr;
    return new EventSource{source};
}

bool ReportEvent(HANDLE eventSource, WORD type, WORD category, DWORD eventId, WORD numStrings,
                 const char* const* strings) {
    if (!eventSource || (numStrings && !strings)) return false;
    CapturedEvent e;
    e.type = type;
    e.category = category;
    e.eventId = eventId;
    e.source = static_cast<EventSource*>(eventSource)->name;
    for (WORD i = 0; i < numStrings; ++i) {
        if (i) e.message.push_back('\n');
        if (strings[i]) e.message += strings[i];
    }
    return WriteEvent(e);
}

bool DeregisterEventSource(HANDLE eventSource) {
    if (!eventSource) return false;
    delete static_cast<EventSource*>(eventSource);
    return true;
}

ScopedDebugCapture::ScopedDebugCapture() {
    std::lock_guard<std::mutex> lock(CaptureMutex());
    Captures().push_back(this);
}

ScopedDebugCapture::~ScopedDebugCapture() {
    std::lock_guard<std::mutex> lock(CaptureMutex());
    auto& list = Captures();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::string ScopedDebugCapture::Text() const {
    std::lock_guard<std::mutex> lock(CaptureMutex());
    return text_;
}

std::vector<std::string> ScopedDebugCapture::Lines() const {
    const std::string text = Text();
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

bool ScopedDebugCapture::Contains(std::string_view fragment) const {
    return Text().find(fragment) != std::string::npos;
}

std::vector<CapturedEvent> ScopedDebugCapture::Events() const {
    std::lock_guard<std::mutex> lock(CaptureMutex());
    return events_;
}

void ScopedDebugCapture::Clear() {
    std::lock_guard<std::mutex> lock(CaptureMutex());
    text_.clear();
    events_.clear();
}


}  // namespace sys

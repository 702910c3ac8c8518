#include "platform/system/registry.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sqlite3.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/system/sync.h"
#include "platform/system/text.h"

namespace sys {

// One database file and its connection.
struct Hive {
    std::string file;         // the database
    std::string changedName;  // file name (in dir) touched after every write
    std::string dir;
    bool machine = false;     // HKEY_LOCAL_MACHINE
    sqlite3* db = nullptr;
    int changedFd = -1;
    long long classesId = 0;  // HKCU\Software\Classes
    bool watchedDir = false;
};

// An open key handle.
struct HKEY__ {
    Hive* hive = nullptr;
    long long id = 0;
    REGSAM sam = 0;
};

namespace {

constexpr long long kRootId = 1;
constexpr int kKindName = 0x1;      // REG_NOTIFY_CHANGE_NAME
constexpr int kKindLastSet = 0x4;   // REG_NOTIFY_CHANGE_LAST_SET
constexpr int kKindDeleted = 0x100; // the key itself went away
constexpr long long kLogKeep = 10000;
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

struct Watch {
    unsigned long long token = 0;
    Hive* hive = nullptr;
    HKEY handle = nullptr;  // null for root handles
    std::string upath;
    bool subtree = false;
    DWORD filter = 0;
    long long baseline = 0;
    std::function<void()> fire;
};

struct State {
    pid_t pid = 0;
    std::map<std::string, std::unique_ptr<Hive>> hives;
    std::unordered_set<HKEY> handles;
    std::vector<Watch> watches;
    unsigned long long nextToken = 1;
    int inotifyFd = -1;
    int wakeFd = -1;
    bool watcherStarted = false;
    std::condition_variable changed;  // synchronous waits
};

std::mutex& Mu() {
    static std::mutex* mu = new std::mutex;
    return *mu;
}

State*& StatePtr() {
    static State* state = nullptr;
    return state;
}

void ForkPrepare() { Mu().lock(); }
void ForkParent() { Mu().unlock(); }
void ForkChild() {
    // The parent's connections, threads and descriptors are not ours: leave
    // them alone (never close a SQLite connection across fork) and start over
    // on the next call.
    State* old = StatePtr();
    if (old) {
        if (old->inotifyFd >= 0) close(old->inotifyFd);
        if (old->wakeFd >= 0) close(old->wakeFd);
        for (auto& [name, hive] : old->hives) {
            if (hive->changedFd >= 0) close(hive->changedFd);
        }
    }
    StatePtr() = nullptr;  // leaked on purpose
    Mu().unlock();
}

// Under Mu().
State& GetState() {
    State*& st = StatePtr();
    if (st && st->pid == getpid()) return *st;
    static std::once_flag atfork;
    std::call_once(atfork, [] { pthread_atfork(ForkPrepare, ForkParent, ForkChild); });
    st = new State;
    st->pid = getpid();
    return *st;
}

long long NowFiletime() {
    using namespace std::chrono;
    const auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
    return since1970 + 116444736000000000LL;
}

FILETIME ToFiletime(long long v) {
    return FILETIME{static_cast<DWORD>(static_cast<unsigned long long>(v) & 0xFFFFFFFFu),
                    static_cast<DWORD>(static_cast<unsigned long long>(v) >> 32)};
}

// The machine's boot id; TOLVEX_BOOT_ID stands in for it in tests.
std::string BootId() {
    if (const char* fake = std::getenv("TOLVEX_BOOT_ID"); fake && *fake) return fake;
    static const std::string id = [] {
        std::ifstream in("/proc/sys/kernel/random/boot_id");
        std::string s;
        std::getline(in, s);
        return s.empty() ? std::string("unknown") : s;
    }();
    return id;
}

std::string RegistryDir() {
    if (const char* d = std::getenv("TOLVEX_REGISTRY_DIR"); d && *d) return d;
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
        base = x;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.config";
    }
    return base + "/QEL Systems";
}

bool MachineWritable() {
    const char* w = std::getenv("TOLVEX_HKLM_WRITABLE");
    return w && std::strcmp(w, "1") == 0;
}

LSTATUS FromSqlite(int rc) {
    switch (rc & 0xFF) {
        case SQLITE_OK:
        case SQLITE_DONE:
        case SQLITE_ROW: return ERROR_SUCCESS;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return ERROR_BUSY;
        case SQLITE_FULL: return ERROR_DISK_FULL;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
        case SQLITE_NOMEM: return ERROR_OUTOFMEMORY;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: return ERROR_REGISTRY_CORRUPT;
        case SQLITE_CANTOPEN: return ERROR_CANTOPEN;
        default: return ERROR_REGISTRY_IO_FAILED;
    }
}

// A prepared statement for one use.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) { prep_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    bool ok() const { return prep_ == SQLITE_OK; }
    Stmt& Bind(int i, long long v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    Stmt& Bind(int i, std::string_view v) {
        sqlite3_bind_text(s_, i, v.data() ? v.data() : "", static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& BindBlob(int i, const void* p, size_t n) {
        sqlite3_bind_blob64(s_, i, p && n ? p : "", n, SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& BindNull(int i) {
        sqlite3_bind_null(s_, i);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() {
        if (!ok()) return prep_;
        rc_ = sqlite3_step(s_);
        return rc_;
    }
    int rc() const { return rc_; }
    long long Int(int c) const { return sqlite3_column_int64(s_, c); }
    std::string Text(int c) const {
        const unsigned char* t = sqlite3_column_text(s_, c);
        return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(s_, c)) : std::string();
    }
    bool IsNull(int c) const { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
    std::vector<BYTE> Blob(int c) const {
        const auto* p = static_cast<const BYTE*>(sqlite3_column_blob(s_, c));
        const int n = sqlite3_column_bytes(s_, c);
        return p ? std::vector<BYTE>(p, p + n) : std::vector<BYTE>();
    }
    int Bytes(int c) const { return sqlite3_column_bytes(s_, c); }

private:
    sqlite3_stmt* s_ = nullptr;
    int prep_ = SQLITE_OK;
    int rc_ = SQLITE_OK;
};

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER NOT NULL,
  name TEXT NOT NULL,
  uname TEXT NOT NULL,
  upath TEXT NOT NULL UNIQUE,
  class TEXT,
  boot TEXT,
  mtime INTEGER NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS keys_child ON keys(parent, uname);
CREATE TABLE IF NOT EXISTS vals(
  key INTEGER NOT NULL,
  name TEXT NOT NULL,
  uname TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS vals_name ON vals(key, uname);
CREATE TABLE IF NOT EXISTS changes(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  upath TEXT NOT NULL,
  kind INTEGER NOT NULL);
)";

std::string ParentPath(const std::string& upath) {
    const size_t slash = upath.rfind('\\');
    return slash == std::string::npos ? std::string() : upath.substr(0, slash);
}

std::string JoinPath(const std::string& parent, const std::string& uname) {
    return parent.empty() ? uname : parent + "\\" + uname;
}

bool IsUnder(const std::string& path, const std::string& ancestor) {
    if (ancestor.empty()) return !path.empty();
    return path.size() > ancestor.size() && path.compare(0, ancestor.size(), ancestor) == 0 &&
           path[ancestor.size()] == '\\';
}

LSTATUS Log(Hive* h, const std::string& upath, int kind) {
    Stmt s(h->db, "INSERT INTO changes(upath, kind) VALUES(?, ?)");
    return FromSqlite(s.Bind(1, upath).Bind(2, kind).Step());
}

LSTATUS Touch(Hive* h, long long id) {
    Stmt s(h->db, "UPDATE keys SET mtime = ? WHERE id = ?");
    return FromSqlite(s.Bind(1, NowFiletime()).Bind(2, id).Step());
}

// Finds the child key `uname` of parent. 0 when missing, -1 on error.
long long FindChild(Hive* h, long long parent, const std::string& uname) {
    Stmt s(h->db, "SELECT id FROM keys WHERE parent = ? AND uname = ?");
    const int rc = s.Bind(1, parent).Bind(2, uname).Step();
    if (rc == SQLITE_ROW) return s.Int(0);
    return rc == SQLITE_DONE ? 0 : -1;
}

struct KeyRow {
    long long id = 0;
    std::string upath;
    bool isVolatile = false;
};

// Reads a key by id. ERROR_KEY_DELETED when it is gone.
LSTATUS ReadKey(Hive* h, long long id, KeyRow* row) {
    Stmt s(h->db, "SELECT upath, boot FROM keys WHERE id = ?");
    const int rc = s.Bind(1, id).Step();
    if (rc == SQLITE_DONE) return ERROR_KEY_DELETED;
    if (rc != SQLITE_ROW) return FromSqlite(rc);
    row->id = id;
    row->upath = s.Text(0);
    row->isVolatile = !s.IsNull(1);
    return ERROR_SUCCESS;
}

// Inserts a key; its parent's path is parentPath.
long long InsertKey(Hive* h, long long parent, const std::string& parentPath, std::string_view name,
                    const char* keyClass, bool isVolatile, LSTATUS* err) {
    const std::string uname = UpperCase(name);
    Stmt s(h->db, "INSERT INTO keys(parent, name, uname, upath, class, boot, mtime) VALUES(?,?,?,?,?,?,?)");
    s.Bind(1, parent).Bind(2, name).Bind(3, uname).Bind(4, JoinPath(parentPath, uname));
    if (keyClass && *keyClass) s.Bind(5, std::string_view(keyClass)); else s.BindNull(5);
    if (isVolatile) s.Bind(6, BootId()); else s.BindNull(6);
    s.Bind(7, NowFiletime());
    *err = FromSqlite(s.Step());
    return *err == ERROR_SUCCESS ? sqlite3_last_insert_rowid(h->db) : 0;
}

// A write transaction. Commit() logs nothing itself; callers log their rows.
class WriteTxn {
public:
    explicit WriteTxn(Hive* h) : h_(h) { err_ = FromSqlite(Exec(h->db, "BEGIN IMMEDIATE")); }
    ~WriteTxn() {
        if (!done_ && err_ == ERROR_SUCCESS) Exec(h_->db, "ROLLBACK");
    }
    LSTATUS Begun() const { return err_; }
    LSTATUS Commit() {
        Stmt prune(h_->db, "DELETE FROM changes WHERE seq <= (SELECT max(seq) FROM changes) - ?");
        prune.Bind(1, kLogKeep).Step();
        const int rc = Exec(h_->db, "COMMIT");
        if (rc != SQLITE_OK) {
            Exec(h_->db, "ROLLBACK");
            done_ = true;
            return FromSqlite(rc);
        }
        done_ = true;
        return ERROR_SUCCESS;
    }

private:
    Hive* h_;
    LSTATUS err_;
    bool done_ = false;
};

// Inside a write transaction: HKEY_CLASSES_ROOT (HKCU\Software\Classes)
// always exists; made again when a tree delete took it.
LSTATUS EnsureClasses(Hive* h) {
    long long parent = kRootId;
    std::string path;
    for (const char* name : {"Software", "Classes"}) {
        const std::string uname = UpperCase(name);
        long long id = FindChild(h, parent, uname);
        if (id < 0) return ERROR_REGISTRY_IO_FAILED;
        if (id == 0) {
            LSTATUS e = ERROR_SUCCESS;
            id = InsertKey(h, parent, path, name, nullptr, false, &e);
            if (e) return e;
            if ((e = Log(h, path, kKindName))) return e;
        }
        path = JoinPath(path, uname);
        parent = id;
    }
    h->classesId = parent;
    return ERROR_SUCCESS;
}

LSTATUS InitSchema(Hive* h) {
    WriteTxn t(h);
    if (LSTATUS e = t.Begun()) return e;
    if (int rc = Exec(h->db, kSchema)) return FromSqlite(rc);
    {
        Stmt s(h->db, "INSERT OR IGNORE INTO keys(id, parent, name, uname, upath, mtime) VALUES(1, 0, '', '', '', ?)");
        if (LSTATUS e = FromSqlite(s.Bind(1, NowFiletime()).Step())) return e;
    }
    {
        // Volatile keys of an earlier boot are gone.
        Stmt s(h->db, "SELECT upath FROM keys WHERE boot IS NOT NULL AND boot <> ?");
        s.Bind(1, BootId());
        std::vector<std::string> stale;
        while (s.Step() == SQLITE_ROW) stale.push_back(s.Text(0));
        for (const auto& p : stale) {
            Stmt dv(h->db, "DELETE FROM vals WHERE key IN (SELECT id FROM keys WHERE upath = ?1 OR "
                           "(upath > ?1 || '\\' AND upath < ?1 || ']'))");
            dv.Bind(1, p).Step();
            Stmt dk(h->db, "DELETE FROM keys WHERE upath = ?1 OR (upath > ?1 || '\\' AND upath < ?1 || ']')");
            dk.Bind(1, p).Step();
        }
    }
    if (!h->machine) {
        if (LSTATUS e = EnsureClasses(h)) return e;
    }
    return t.Commit();
}

// Opens and prepares one database file.
LSTATUS OpenDatabase(Hive* h) {
    const int rc = sqlite3_open_v2(h->file.c_str(), &h->db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const LSTATUS e = FromSqlite(rc);
        sqlite3_close(h->db);
        h->db = nullptr;
        return e == ERROR_SUCCESS ? ERROR_CANTOPEN : e;
    }
    sqlite3_busy_timeout(h->db, 10000);
    Exec(h->db, "PRAGMA journal_mode=WAL");
    Exec(h->db, "PRAGMA synchronous=NORMAL");
    if (LSTATUS e = InitSchema(h)) {
        sqlite3_close(h->db);
        h->db = nullptr;
        return e;
    }
    return ERROR_SUCCESS;
}

// Under Mu(). The hive for a root, opened on first use. A database that is
// not one (or is damaged beyond opening) is kept aside as
// "<file>.corrupt-<UTC time>" and a new, empty hive takes its place.
LSTATUS OpenHive(State& st, bool machine, Hive** out) {
    const std::string dir = RegistryDir();
    const std::string file = dir + (machine ? "/HKLM.db" : "/HKCU.db");
    auto it = st.hives.find(file);
    if (it != st.hives.end()) {
        *out = it->second.get();
        return ERROR_SUCCESS;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    auto h = std::make_unique<Hive>();
    h->file = file;
    h->dir = dir;
    h->machine = machine;
    h->changedName = std::string(machine ? "HKLM" : "HKCU") + ".changed";
    LSTATUS e = OpenDatabase(h.get());
    if (e == ERROR_REGISTRY_CORRUPT) {
        char stamp[32];
        const time_t now = time(nullptr);
        struct tm utc;
        gmtime_r(&now, &utc);
        strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
        const std::string aside = file + ".corrupt-" + stamp;
        if (std::rename(file.c_str(), aside.c_str()) == 0) {
            for (const char* suffix : {"-wal", "-shm"}) {
                std::rename((file + suffix).c_str(), (aside + suffix).c_str());
            }
            e = OpenDatabase(h.get());
        }
    }
    if (e) return e;
    h->changedFd = open((dir + "/" + h->changedName).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    *out = h.get();
    st.hives.emplace(file, std::move(h));
    return ERROR_SUCCESS;
}

bool IsPredefined(HKEY k) {
    return k == HKEY_CURRENT_USER || k == HKEY_LOCAL_MACHINE || k == HKEY_CLASSES_ROOT || k == HKEY_USERS ||
           k == HKEY_CURRENT_CONFIG;
}

// A resolved handle: where it lives and what it may do.
struct Ref {
    Hive* hive = nullptr;
    HKEY handle = nullptr;  // null for predefined roots
    KeyRow row;
    REGSAM sam = 0;
};

// Under Mu().
LSTATUS Resolve(State& st, HKEY key, Ref* ref) {
    if (key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT || key == HKEY_LOCAL_MACHINE) {
        const bool machine = key == HKEY_LOCAL_MACHINE;
        if (LSTATUS e = OpenHive(st, machine, &ref->hive)) return e;
        ref->sam = KEY_ALL_ACCESS;
        if (key != HKEY_CLASSES_ROOT) return ReadKey(ref->hive, kRootId, &ref->row);
        LSTATUS e = ReadKey(ref->hive, ref->hive->classesId, &ref->row);
        if (e != ERROR_KEY_DELETED) return e;
        {
            WriteTxn t(ref->hive);
            if ((e = t.Begun())) return e;
            if ((e = EnsureClasses(ref->hive))) return e;
            if ((e = t.Commit())) return e;
        }
        return ReadKey(ref->hive, ref->hive->classesId, &ref->row);
    }
    if (!key || IsPredefined(key) || !st.handles.count(key)) return ERROR_INVALID_HANDLE;
    ref->hive = key->hive;
    ref->handle = key;
    ref->sam = key->sam;
    return ReadKey(key->hive, key->id, &ref->row);
}

bool HiveWritable(const Hive* h) { return !h->machine || MachineWritable(); }

LSTATUS NeedRight(const Ref& r, REGSAM right) {
    if ((r.sam & right) != right) return ERROR_ACCESS_DENIED;
    if ((right & kWriteRights) && !HiveWritable(r.hive)) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// Splits a subkey path into names. Empty components (but a trailing '\')
// are refused.
LSTATUS SplitPath(const char* subKey, std::vector<std::string>* parts) {
    parts->clear();
    if (!subKey || !*subKey) return ERROR_SUCCESS;
    std::string_view s(subKey);
    if (s.back() == '\\') s.remove_suffix(1);
    size_t start = 0;
    while (true) {
        const size_t slash = s.find('\\', start);
        const std::string_view part = s.substr(start, slash == std::string_view::npos ? s.npos : slash - start);
        if (part.empty()) return ERROR_BAD_PATHNAME;
        if (Utf16Length(part) > kMaxKeyName) return ERROR_INVALID_PARAMETER;
        parts->emplace_back(part);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return ERROR_SUCCESS;
}

std::string ValueName(const char* name) { return name ? std::string(name) : std::string(); }

LSTATUS CheckValueName(const std::string& name) {
    return Utf16Length(name) > kMaxValueName ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

LSTATUS NewHandle(State& st, Hive* h, long long id, REGSAM sam, PHKEY result) {
    auto* k = new (std::nothrow) HKEY__;
    if (!k) return ERROR_OUTOFMEMORY;
    k->hive = h;
    k->id = id;
    k->sam = sam & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    st.handles.insert(k);
    *result = k;
    return ERROR_SUCCESS;
}

// ---- change delivery ----------------------------------------------------------

bool Matches(const Watch& w, const std::string& upath, int kind) {
    const bool here = upath == w.upath;
    if (!here && !(w.subtree && IsUnder(upath, w.upath))) return false;
    if (here && (kind & kKindDeleted)) return true;
    return (static_cast<DWORD>(kind) & w.filter) != 0;
}

// Under Mu(). Fires and drops the watches of hive h that the log shows changed.
void ProcessChanges(State& st, Hive* h) {
    long long minBase = -1;
    for (const auto& w : st.watches) {
        if (w.hive == h && (minBase < 0 || w.baseline < minBase)) minBase = w.baseline;
    }
    if (minBase < 0) return;
    std::vector<bool> fire(st.watches.size(), false);
    long long seen = minBase;
    {
        // Rows pruned past a baseline: that watch missed something; fire it.
        Stmt range(h->db, "SELECT min(seq), max(seq) FROM changes");
        if (range.Step() == SQLITE_ROW && !range.IsNull(0)) {
            const long long lo = range.Int(0), hi = range.Int(1);
            for (size_t i = 0; i < st.watches.size(); ++i) {
                const Watch& w = st.watches[i];
                if (w.hive == h && w.baseline < lo - 1 && hi > w.baseline) fire[i] = true;
            }
        }
        Stmt s(h->db, "SELECT seq, upath, kind FROM changes WHERE seq > ? ORDER BY seq");
        s.Bind(1, minBase);
        while (s.Step() == SQLITE_ROW) {
            const long long seq = s.Int(0);
            seen = seq;
            const std::string upath = s.Text(1);
            const int kind = static_cast<int>(s.Int(2));
            for (size_t i = 0; i < st.watches.size(); ++i) {
                const Watch& w = st.watches[i];
                if (!fire[i] && w.hive == h && seq > w.baseline && Matches(w, upath, kind)) fire[i] = true;
            }
        }
    }
    std::vector<std::function<void()>> fired;
    std::vector<Watch> keep;
    for (size_t i = 0; i < st.watches.size(); ++i) {
        Watch& w = st.watches[i];
        if (fire[i]) {
            fired.push_back(std::move(w.fire));
        } else {
            // Every row up to `seen` has been checked against this watch.
            if (w.hive == h && w.baseline < seen) w.baseline = seen;
            keep.push_back(std::move(w));
        }
    }
    st.watches = std::move(keep);
    for (auto& f : fired) f();
}

void WatcherThread(State* st) {
    pthread_setname_np(pthread_self(), "registry-watch");
    const int inotifyFd = st->inotifyFd;
    alignas(inotify_event) char buf[4096];
    while (true) {
        pollfd fds[1] = {{inotifyFd, POLLIN, 0}};
        const int n = poll(fds, 1, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;
        bool relevant = false;
        while (true) {
            const ssize_t len = read(inotifyFd, buf, sizeof buf);
            if (len <= 0) break;
            for (char* p = buf; p < buf + len;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(p);
                if (ev->len > 0 && std::strstr(ev->name, ".changed")) relevant = true;
                if (ev->mask & IN_Q_OVERFLOW) relevant = true;
                p += sizeof(inotify_event) + ev->len;
            }
        }
        if (!relevant) continue;
        std::lock_guard lock(Mu());
        if (StatePtr() != st) return;  // forked child state replaced; not ours
        for (auto& [name, hive] : st->hives) ProcessChanges(*st, hive.get());
        st->changed.notify_all();
    }
}

// Under Mu(). Makes sure other processes' writes to h wake the watcher.
LSTATUS EnsureWatcher(State& st, Hive* h) {
    if (st.inotifyFd < 0) {
        st.inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (st.inotifyFd < 0) return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (!h->watchedDir) {
        if (inotify_add_watch(st.inotifyFd, h->dir.c_str(), IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE) < 0) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        h->watchedDir = true;
    }
    if (!st.watcherStarted) {
        try {
            std::thread(WatcherThread, &st).detach();
        } catch (...) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        st.watcherStarted = true;
    }
    return ERROR_SUCCESS;
}

// Under Mu(): after a committed write, tell this process's watches and the
// other processes.
void AfterWrite(State& st, Hive* h) {
    if (h->changedFd >= 0) {
        const char byte = 1;
        if (pwrite(h->changedFd, &byte, 1, 0) < 0) {
            // Other processes then learn of the change with the next write.
        }
    }
    ProcessChanges(st, h);
    st.changed.notify_all();
}

// Under Mu().
LSTATUS AddWatch(State& st, HKEY key, bool subtree, DWORD filter, std::function<void()> fire,
                 unsigned long long* token) {
    Ref r;
    if (LSTATUS e = Resolve(st, key, &r)) return e;
    if (LSTATUS e = NeedRight(r, KEY_NOTIFY)) return e;
    // Watch the folder first, then read the baseline: no write falls between.
    if (LSTATUS e = EnsureWatcher(st, r.hive)) return e;
    Stmt s(r.hive->db, "SELECT coalesce(max(seq), 0) FROM changes");
    const int rc = s.Step();
    if (rc != SQLITE_ROW) return FromSqlite(rc);
    Watch w;
    w.token = st.nextToken++;
    w.hive = r.hive;
    w.handle = r.handle;
    w.upath = r.row.upath;
    w.subtree = subtree;
    w.filter = filter;
    w.baseline = s.Int(0);
    w.fire = std::move(fire);
    *token = w.token;
    st.watches.push_back(std::move(w));
    return ERROR_SUCCESS;
}

void RemoveWatch(State& st, unsigned long long token) {
    std::erase_if(st.watches, [&](const Watch& w) { return w.token == token; });
}

// ---- tree helpers -----------------------------------------------------------------

struct TreeKey {
    std::string relPath;  // original-case names joined by '\', "" for the top
    std::string keyClass;
    struct Value {
        std::string name;
        DWORD type;
        std::vector<BYTE> data;
    };
    std::vector<Value> values;
};

LSTATUS SnapshotTree(Hive* h, long long id, const std::string& rel, std::vector<TreeKey>* out) {
    TreeKey k;
    k.relPath = rel;
    {
        Stmt c(h->db, "SELECT class FROM keys WHERE id = ?");
        if (c.Bind(1, id).Step() == SQLITE_ROW) k.keyClass = c.Text(0);
    }
    Stmt v(h->db, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY rowid");
    v.Bind(1, id);
    int rc;
    while ((rc = v.Step()) == SQLITE_ROW) k.values.push_back({v.Text(0), static_cast<DWORD>(v.Int(1)), v.Blob(2)});
    if (rc != SQLITE_DONE) return FromSqlite(rc);
    out->push_back(std::move(k));
    Stmt c(h->db, "SELECT id, name FROM keys WHERE parent = ? ORDER BY uname");
    c.Bind(1, id);
    std::vector<std::pair<long long, std::string>> children;
    while ((rc = c.Step()) == SQLITE_ROW) children.emplace_back(c.Int(0), c.Text(1));
    if (rc != SQLITE_DONE) return FromSqlite(rc);
    for (const auto& [cid, name] : children) {
        if (LSTATUS e = SnapshotTree(h, cid, rel.empty() ? name : rel + "\\" + name, out)) return e;
    }
    return ERROR_SUCCESS;
}

// Inside a transaction: deletes everything strictly below the key at upath
// (and the key itself when withKey), logging each deleted key.
LSTATUS DeleteBelow(Hive* h, const std::string& upath, bool withKey) {
    std::vector<std::string> gone;
    {
        Stmt s(h->db, withKey ? "SELECT upath FROM keys WHERE upath = ?1 OR (upath > ?1 || '\\' AND upath < ?1 || ']')"
                              : "SELECT upath FROM keys WHERE upath > ?1 || '\\' AND upath < ?1 || ']'");
        if (upath.empty()) {
            // The hive root: everything but the root itself.
            Stmt all(h->db, "SELECT upath FROM keys WHERE id <> 1");
            while (all.Step() == SQLITE_ROW) gone.push_back(all.Text(0));
        } else {
            s.Bind(1, upath);
            while (s.Step() == SQLITE_ROW) gone.push_back(s.Text(0));
        }
    }
    for (const auto& p : gone) {
        Stmt dv(h->db, "DELETE FROM vals WHERE key = (SELECT id FROM keys WHERE upath = ?)");
        if (LSTATUS e = FromSqlite(dv.Bind(1, p).Step())) return e;
        Stmt dk(h->db, "DELETE FROM keys WHERE upath = ?");
        if (LSTATUS e = FromSqlite(dk.Bind(1, p).Step())) return e;
        if (LSTATUS e = Log(h, p, kKindDeleted | kKindName | kKindLastSet)) return e;
    }
    return ERROR_SUCCESS;
}

// Commits the write transaction |t| on |h| and wakes the watchers of |h|.
LSTATUS CommitWrite(State& st, WriteTxn& t, Hive* h) {
    if (LSTATUS e = t.Commit()) return e;
    AfterWrite(st, h);
    return ERROR_SUCCESS;
}

// Deletes the key of |row| with everything below it and records the change
// on its parent.
LSTATUS RemoveKey(Hive* h, const KeyRow& row) {
    Stmt parent(h->db, "SELECT parent FROM keys WHERE id = ?");
    const long long parentId = parent.Bind(1, row.id).Step() == SQLITE_ROW ? parent.Int(0) : 0;
    if (LSTATUS e = DeleteBelow(h, row.upath, true)) return e;
    if (LSTATUS e = Log(h, ParentPath(row.upath), kKindName)) return e;
    return Touch(h, parentId);
}

// Records a change of kind |kind| to the key at |upath| and stamps its last
// write time.
LSTATUS MarkChanged(Hive* h, const std::string& upath, long long id, int kind) {
    if (LSTATUS e = Log(h, upath, kind)) return e;
    return Touch(h, id);
}

LSTATUS SetValueIn(Hive* h, long long id, const std::string& name, DWORD type, const BYTE* data, size_t size) {
    Stmt s(h->db,
           "INSERT INTO vals(key, name, uname, type, data) VALUES(?,?,?,?,?) "
           "ON CONFLICT(key, uname) DO UPDATE SET type = excluded.type, data = excluded.data");
    s.Bind(1, id).Bind(2, name).Bind(3, UpperCase(name)).Bind(4, static_cast<long long>(type)).BindBlob(5, data, size);
    return FromSqlite(s.Step());
}

// Copies a name into a caller's buffer of *cch bytes (room for the terminator).
LSTATUS CopyName(const std::string& name, char* buf, DWORD* cch) {
    if (!buf || !cch) return ERROR_INVALID_PARAMETER;
    if (name.size() + 1 > *cch) return ERROR_MORE_DATA;
    std::memcpy(buf, name.data(), name.size());
    buf[name.size()] = '\0';
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Walks (and with create, makes) parts below the key of r. Inside a
// transaction when creating.
LSTATUS Walk(Hive* h, const KeyRow& from, const std::vector<std::string>& parts, bool create, const char* keyClass,
             bool isVolatile, KeyRow* out, bool* created) {
    KeyRow cur = from;
    *created = false;
    for (const auto& name : parts) {
        const std::string uname = UpperCase(name);
        long long id = FindChild(h, cur.id, uname);
        if (id < 0) return ERROR_REGISTRY_IO_FAILED;
        if (id == 0) {
            if (!create) return ERROR_FILE_NOT_FOUND;
            if (cur.isVolatile && !isVolatile) return ERROR_CHILD_MUST_BE_VOLATILE;
            LSTATUS e = ERROR_SUCCESS;
            id = InsertKey(h, cur.id, cur.upath, name, keyClass, isVolatile, &e);
            if (e) return e;
            if ((e = Log(h, cur.upath, kKindName))) return e;
            if ((e = Touch(h, cur.id))) return e;
            *created = true;
            cur.id = id;
            cur.upath = JoinPath(cur.upath, uname);
            cur.isVolatile = isVolatile;
        } else {
            if (LSTATUS e = ReadKey(h, id, &cur)) return e;
        }
    }
    *out = cur;
    return ERROR_SUCCESS;
}

}  // namespace

// ---- keys -------------------------------------------------------------------------

LSTATUS RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM samDesired, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    (void)options;
    std::lock_guard lock(Mu());
    State& st = GetState();
    Ref r;
    if (LSTATUS e = Resolve(st, key, &r)) return e;
    std::vector<std::string> parts;
    if (LSTATUS e = SplitPath(subKey, &parts)) return e;
    KeyRow row;
    bool created = false;
    if (LSTATUS e = Walk(r.hive, r.row, parts, false, nullptr, false, &row, &created)) return e;
    if ((samDesired & kWriteRights) && !HiveWritable(r.hive)) return ERROR_ACCESS_DENIED;
    return NewHandle(st, r.hive, row.id, samDesired, result);
}

LSTATUS RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, const char* keyClass, DWORD options,
                       REGSAM samDesired, const void* securityAttributes, PHKEY result, DWORD* disposition) {
    (void)reserved;
    (void)securityAttributes;
    if (!result) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(Mu());
    State& st = GetState();
    Ref r;
    if (LSTATUS e = Resolve(st, key, &r)) return e;
    std::vector<std::string> parts;
    if (LSTATUS e = SplitPath(subKey, &parts)) return e;
    const bool isVolatile = (options & REG_OPTION_VOLATILE) != 0;
    KeyRow row;
    bool created = false;
    // Existing key: no write needed (and none allowed on a read-only hive).
    LSTATUS e = Walk(r.hive, r.row, parts, false, nullptr, false, &row, &created);
    if (e == ERROR_FILE_NOT_FOUND) {
        if ((e = NeedRight(r, KEY_CREATE_SUB_KEY))) return e;
        WriteTxn t(r.hive);
        if ((e = t.Begun())) return e;
        if ((e = ReadKey(r.hive, r.row.id, &r.row))) return e;
        if ((e = Walk(r.hive, r.row, parts, true, keyClass, isVolatile, &row, &created))) return e;
        if ((e = t.Commit())) return e;
        AfterWrite(st, r.hive);
    } else if (e) {
        return e;
    }
    if ((samDesired & kWriteRights) && !HiveWritable(r.hive)) return ERROR_ACCESS_DENIED;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return NewHandle(st, r.hive, row.id, samDesired, result);
}

LSTATUS RegCloseKey(HKEY key) {
    std::lock_guard lock(Mu());
    if (IsPredefined(key)) return ERROR_SUCCESS;
    State& st = GetState();
    if (!key || !st.handles.erase(key)) return ERROR_INVALID_HANDLE;
    // Closing a watched handle fires its pending watches.
    std::vector<std::function<void()>> fired;
    std::erase_if(st.watches, [&](Watch& w) {
        if (w.handle != key) return false;
        fired.push_back(std::move(w.fire));
        return true;
    });
    delete key;
    for (auto& f : fired) f();
    st.changed.notify_all();
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteKey(HKEY key, const char* subKey) {
    std::lock_guard lock(Mu());
    State& st = GetState();
    Ref r;
    if (LSTATUS e = Resolve(st, key, &r)) return e;
    if (!HiveWritable(r.hive)) return ERROR_ACCESS_DENIED;
    std::vector<std::string> parts;
    if (LSTATUS e = SplitPath(subKey, &parts)) return e;
    WriteTxn t(r.hive);
    if (LSTATUS e = t.Begun()) return e;
    KeyRow row;
    bool created = false;
    if (LSTATUS e = Walk(r.hive, r.row, parts, false, nullptr, false, &row, &created)) return e;
    if (row.id == kRootId || row.id == r.hive->classesId) return ERROR_ACCESS_DENIED;
    {
        Stmt c(r.hive->db, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
        const int rc = c.Bind(1, row.id).Step();
        if (rc == SQLITE_ROW) return ERROR_ACCESS_DENIED;  // has subkeys
        if (rc != SQLITE_DONE) return FromSqlite(rc);
    }
    if (LSTATUS e = RemoveKey(r.hive, row)) return e;
    return CommitWrite(st, t, r.hive);
}

LSTATUS RegDeleteTree(HKEY key, const char* subKey) {
    std::lock_guard lock(Mu());
    State& st = GetState();
    Ref r;
    if (LSTATUS e = Resolve(st, key, &r)) return e;
    if (!HiveWritable(r.hive)) return ERROR_ACCESS_DENIED;
    std::vector<std::string> parts;
    if (LSTATUS e = SplitPath(subKey, &parts)) return e;
    WriteTxn t(r.hive);
    if (LSTATUS e = t.Begun()) return e;
    KeyRow row;
    bool created = false;
    if (LSTATUS e = Walk(r.hive, r.row, parts, false, nullptr, false, &row, &created)) return e;
    const bool withKey = subKey != nullptr && !parts.empty();
    if (withKey && (row.id == kRootId || row.id == r.hive->classesId)) return ERROR_ACCESS_DENIED;
    if (!withKey && row.id == kRootId) return ERROR_ACCESS_DENIED;
    if (!withKey) {
        // Keep the key; drop its values and everything below. Windows needs
        // write rights on the handle for that.
        if (LSTATUS e = NeedRight(r, KEY_SET_VALUE)) return e;
        if (LSTATUS e = DeleteBelow(r.hive, row.upath, false)) return e;
        Stmt dv(r.hive->db, "DELETE FROM vals WHERE key = ?");
        if (LSTATUS e = FromSqlite(dv.Bind(1, row.id).Step())) return e;
        if (LSTATUS e = MarkChanged(r.hive, row.upath, row.id, kKindName | kKindLastSet)) return e;
    } else {
        if (LSTATUS e = RemoveKey(r.hive, row)) return e;
    }
    return CommitWrite(st, t, r.hive);
}

LSTATUS RegCopyTree(HKEY src, const char* subKey, HKEY dest) {
    std::lock_guard lock(Mu());
    State& st = GetState();
    Ref s, d;
    if (LSTATUS e = Resolve(st, src, &s)) return e;
    if (LSTATUS e = Resolve(st, dest, &d)) return e;
    if (LSTATUS e = NeedRight(s, KEY_READ & ~READ_CONTROL & ~KEY_NOTIFY)) return e;
    if (LSTATUS e = NeedRight(d, KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) return e;
    std::vector<std::string> parts;
    if (LSTATUS e = SplitPath(subKey, &parts)) return e;
    KeyRow from;
    bool created = false;
    if (LSTATUS e = Walk(s.hive, s.row, parts, false, nullptr, false, &from, &created)) return e;
    std::vector<TreeKey> tree;
    {
        // One read snapshot of the source.
        Exec(s.hive->db, "BEGIN");
        const LSTATUS e = SnapshotTree(s.hive, from.id, "", &tree);
        Exec(s.hive->db, "COMMIT");
        if (e) return e;
    }
    WriteTxn t(d.hive);
    if (LSTATUS e = t.Begun()) return e;
    if (LSTATUS e = ReadKey(d.hive, d.row.id, &d.row)) return e;
    for (const TreeKey& k : tree) {
        KeyRow target;
        std::vector<std::string> rel;
        if (LSTATUS e = SplitPath(k.relPath.c_str(), &rel)) return e;
        if (LSTATUS e = Walk(d.hive, d.row, rel, true, k.keyClass.c_str(), d.row.isVolatile, &target, &created)) {
            return e;
        }
        for (const auto& v : k.values) {
            if (LSTATUS e = SetValueIn(d.hive, target.id, v.name, v.type, v.data.data(), v.data.size())) return e;
        }
        if (!k.values.empty()) {
            if (LSTATUS e = MarkChanged(d.hive, target.upath, target.id, kKindLastSet)) return e;
        }
    }
    return CommitWrite(st, t, d.hive);
}

// ---- values -------------------------------------------------------------------

LSTATUS RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* cbData) {
    if (reserved || (data && !cbData)) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(Mu());
    State& st = GetState();
    Ref r;
    if (LSTATUS e = Resolve(st, key, &r)) return e;
    if (LSTATUS e = NeedRight(r, KEY_QUERY_VALUE)) return e;
    const std::string name = ValueName(valueName);
    Stmt s(r.hive->db, "SELECT type, data FROM vals WHERE key = ? AND uname = ?");
    const int rc = s.Bind(1, r.row.id).Bind(2, UpperCase(name)).Step();
    if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_ROW) return FromSqlite(rc);
    if (type) *type = static_cast<DWORD>(s.Int(0));
    const DWORD size = static_cast<DWORD>(s.Bytes(1));
    if (!data) {
        if (cbData) *cbData = size;
        return ERROR_SUCCESS;
    }
    if (*cbData < size) {
        *cbData = size;
        return ERROR_MORE_DATA;
    }
    if (size) std::memcpy(data, s.Blob(1).data(), size);
    *cbData = size;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD cbData) {
    (void)reserved;
    if (!data && cbData) return ERROR_NOACCESS;
    const std::string name = ValueName(valueName);
    if (LSTATUS e = CheckValueName(name)) return e;
    std::lock_guard lock(Mu());
    State& st = GetState();
    Ref r;
    if (LSTATUS e = Resolve(st, key, &r)) return e;
    if (LSTATUS e = NeedRight(r, KEY_SET_VALUE)) return e;
    WriteTxn t(r.hive);
    if (LSTATUS e = t.Begun()) return e;
    if (LSTATUS e = ReadKey(r.hive, r.row.id, &r.row)) return e;
    if (LSTATUS e = SetValueIn(r.hive, r.row.id, name, type, data, cbData)) return e;
    if (LSTATUS e = MarkChanged(r.hive, r.row.upath, r.row.id, kKindLastSet)) return e;
    return CommitWrite(st, t, r.hive);
}

LSTATUS RegDeleteValue(HKEY key, const char* valueName) {
    const std::string name = ValueName(valueName);
    std::lock_guard lock(Mu());
    State& st = GetState();
    Ref r;
    if (LSTATUS e = Resolve(st, key, &r)) return e;
    if (LSTATUS e = NeedRight(r, KEY_SET_VALUE)) return e;
    WriteTxn t(r.hive);
    if (LSTATUS e = t.Begun()) return e;
    if (LSTATUS e = ReadKey(r.hive, r.row.id, &r.row)) return e;
    Stmt d(r.hive->db, "DELETE FROM vals WHERE key = ? AND uname = ?");
    if (LSTATUS e = FromSqlite(d.Bind(1, r.row.id).Bind(2, UpperCase(name)).Step())) return e;
    if (sqlite3_changes(r.hive->db) == 0) return ERROR_FILE_NOT_FOUND;
    if (LSTATUS e = MarkChanged(r.hive, r.row.upath, r.row.id, kKindLastSet)) return e;
    return CommitWrite(st, t, r.hive);
}

// ---- enumeration --------------------------------------------------------------

LSTATUS RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* cchName, DWORD* reserved, char* keyClass,
                     DWORD* cchClass, FILETIME* lastWriteTime) {
    if (reserved || !name || !cchName) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(Mu());
    State& st = GetState();
    Ref r;
    if (LSTATUS e = Resolve(st, key, &r)) return e;
    if (LSTATUS e = NeedRight(r, KEY_ENUMERATE_SUB_KEYS)) return e;
    Stmt s(r.hive->db, "SELECT name, coalesce(class, ''), mtime FROM keys WHERE parent = ? ORDER BY uname LIMIT 1 OFFSET ?");
    const int rc = s.Bind(1, r.row.id).Bind(2, static_cast<long long>(index)).Step();
    if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
    if (rc != SQLITE_ROW) return FromSqlite(rc);
    if (keyClass && cchClass && s.Text(1).size() + 1 > *cchClass) return ERROR_MORE_DATA;
    if (LSTATUS e = CopyName(s.Text(0), name, cchName)) return e;
    if (keyClass && cchClass) CopyName(s.Text(1), keyClass, cchClass);
    if (lastWriteTime) *lastWriteTime = ToFiletime(s.Int(2));
    return ERROR_SUCCESS;
}

LSTATUS RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* cchValueName, DWORD* reserved, DWORD* type,
                     BYTE* data, DWORD* cbData) {
    if (reserved || !valueName || !cchValueName || (data && !cbData)) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(Mu());
    State& st = GetState();
    Ref r;
    if (LSTATUS e = Resolve(st, key, &r)) return e;
    if (LSTATUS e = NeedRight(r, KEY_QUERY_VALUE)) return e;
    Stmt s(r.hive->db, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY rowid LIMIT 1 OFFSET ?");
    const int rc = s.Bind(1, r.row.id).Bind(2, static_cast<long long>(index)).Step();
    if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
    if (rc != SQLITE_ROW) return FromSqlite(rc);
    if (LSTATUS e = CopyName(s.Text(0), valueName, cchValueName)) return e;
    if (type) *type = static_cast<DWORD>(s.Int(1));
    const std::vector<BYTE> bytes = s.Blob(2);
    const DWORD size = static_cast<DWORD>(bytes.size());
    if (!data) {
        if (cbData) *cbData = size;
        return ERROR_SUCCESS;
    }
    if (*cbData < size) {
        *cbData = size;
        return ERROR_MORE_DATA;
    }
    if (size) std::memcpy(data, bytes.data(), size);
    *cbData = size;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryInfoKey(HKEY key, char* keyClass, DWORD* cchClass, DWORD* reserved, DWORD* subKeys,
                        DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen,
                        DWORD* maxValueLen, DWORD* securityDescriptor, FILETIME* lastWriteTime) {
    if (reserved) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(Mu());
    State& st = GetState();
    Ref r;
    if (LSTATUS e = Resolve(st, key, &r)) return e;
    if (LSTATUS e = NeedRight(r, KEY_QUERY_VALUE)) return e;
    sqlite3* db = r.hive->db;
    {
        Stmt k(db, "SELECT coalesce(class, ''), mtime FROM keys WHERE id = ?");
        if (LSTATUS e = FromSqlite(k.Bind(1, r.row.id).Step())) return e;
        if (keyClass) {
            if (!cchClass) return ERROR_INVALID_PARAMETER;
            if (LSTATUS e = CopyName(k.Text(0), keyClass, cchClass)) return e;
        } else if (cchClass) {
            *cchClass = static_cast<DWORD>(k.Text(0).size());
        }
        if (lastWriteTime) *lastWriteTime = ToFiletime(k.Int(1));
    }
    {
        Stmt c(db, "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), "
                   "coalesce(max(length(CAST(class AS BLOB))), 0) FROM keys WHERE parent = ?");
        if (LSTATUS e = FromSqlite(c.Bind(1, r.row.id).Step())) return e;
        if (subKeys) *subKeys = static_cast<DWORD>(c.Int(0));
        if (maxSubKeyLen) *maxSubKeyLen = static_cast<DWORD>(c.Int(1));
        if (maxClassLen) *maxClassLen = static_cast<DWORD>(c.Int(2));
    }
    {
        Stmt v(db, "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), "
                   "coalesce(max(length(data)), 0) FROM vals WHERE key = ?");
        if (LSTATUS e = FromSqlite(v.Bind(1, r.row.id).Step())) return e;
        if (values) *values = static_cast<DWORD>(v.Int(0));
        if (maxValueNameLen) *maxValueNameLen = static_cast<DWORD>(v.Int(1));
        if (maxValueLen) *maxValueLen = static_cast<DWORD>(v.Int(2));
    }
    if (securityDescriptor) *securityDescriptor = 0;
    return ERROR_SUCCESS;
}

LSTATUS RegFlushKey(HKEY key) {
    std::lock_guard lock(Mu());
    Ref r;
    return Resolve(GetState(), key, &r);
}

// ---- notification -------------------------------------------------------------

LSTATUS RegNotifyChangeKeyValue(HKEY key, BOOL watchSubtree, DWORD notifyFilter, HANDLE event, BOOL asynchronous) {
    const DWORD known = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_ATTRIBUTES | REG_NOTIFY_CHANGE_LAST_SET |
                        REG_NOTIFY_CHANGE_SECURITY | REG_NOTIFY_THREAD_AGNOSTIC;
    if (notifyFilter & ~known) return ERROR_INVALID_PARAMETER;
    if (asynchronous && !event) return ERROR_INVALID_PARAMETER;
    std::unique_lock lock(Mu());
    State& st = GetState();
    if (asynchronous) {
        unsigned long long token = 0;
        return AddWatch(st, key, watchSubtree != 0, notifyFilter, [event] { SetEvent(event); }, &token);
    }
    auto fired = std::make_shared<bool>(false);
    unsigned long long token = 0;
    if (LSTATUS e = AddWatch(st, key, watchSubtree != 0, notifyFilter, [fired] { *fired = true; }, &token)) return e;
    State* self = &st;
    st.changed.wait(lock, [&] { return *fired || StatePtr() != self; });
    return ERROR_SUCCESS;
}

RegistryWatch::RegistryWatch() { fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

RegistryWatch::~RegistryWatch() {
    Cancel();
    if (fd_ >= 0) close(fd_);
}

LSTATUS RegistryWatch::Arm(HKEY key, bool watchSubtree, DWORD notifyFilter) {
    if (fd_ < 0) return ERROR_NOT_ENOUGH_MEMORY;
    std::lock_guard lock(Mu());
    State& st = GetState();
    if (token_) RemoveWatch(st, token_);
    token_ = 0;
    const int fd = fd_;
    return AddWatch(st, key, watchSubtree, notifyFilter,
                    [fd] {
                        const uint64_t one = 1;
                        if (write(fd, &one, sizeof one) < 0) {
                            // The counter cannot overflow with one-shot writes.
                        }
                    },
                    &token_);
}

void RegistryWatch::Cancel() {
    std::lock_guard lock(Mu());
    if (token_) RemoveWatch(GetState(), token_);
    token_ = 0;
}

bool RegistryWatch::Wait(DWORD timeoutMs) {
    if (fd_ < 0) return false;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        uint64_t v = 0;
        if (read(fd_, &v, sizeof v) == sizeof v) return true;
        int wait = -1;
        if (timeoutMs != INFINITE) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            wait = static_cast<int>(left);
        }
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, wait) < 0 && errno != EINTR) return false;
    }
}

// ---- ANSI forms ---------------------------------------------------------------------

namespace {

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

std::vector<BYTE> Utf16LeToUtf8(const std::vector<BYTE>& bytes) {
    std::u16string w;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) w.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    const std::string s = Utf16ToUtf8(w);
    return std::vector<BYTE>(s.begin(), s.end());
}

std::vector<BYTE> Utf8ToUtf16Le(const BYTE* data, size_t size) {
    const std::u16string w =
        Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), data ? size : 0));
    std::vector<BYTE> out;
    out.reserve(w.size() * 2);
    for (char16_t c : w) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
    return out;
}

}  // namespace

LSTATUS RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* cbData) {
    if (reserved || (data && !cbData)) return ERROR_INVALID_PARAMETER;
    // Read the stored value whole, then convert it.
    std::vector<BYTE> stored;
    DWORD storedType = 0;
    for (int attempt = 0;; ++attempt) {
        DWORD size = 0;
        if (LSTATUS e = RegQueryValueEx(key, valueName, nullptr, &storedType, nullptr, &size)) return e;
        if (!IsStringType(storedType)) return RegQueryValueEx(key, valueName, nullptr, type, data, cbData);
        stored.resize(size);
        DWORD got = size;
        const LSTATUS e = RegQueryValueEx(key, valueName, nullptr, &storedType, stored.data(), &got);
        if (e == ERROR_MORE_DATA && attempt < 8) continue;  // changed in between
        if (e) return e;
        stored.resize(got);
        break;
    }
    if (!IsStringType(storedType)) return RegQueryValueEx(key, valueName, nullptr, type, data, cbData);
    const std::vector<BYTE> text = Utf16LeToUtf8(stored);
    if (type) *type = storedType;
    const DWORD size = static_cast<DWORD>(text.size());
    if (!data) {
        if (cbData) *cbData = size;
        return ERROR_SUCCESS;
    }
    if (*cbData < size) {
        *cbData = size;
        return ERROR_MORE_DATA;
    }
    if (size) std::memcpy(data, text.data(), size);
    *cbData = size;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD cbData) {
    if (!IsStringType(type)) return RegSetValueEx(key, valueName, reserved, type, data, cbData);
    if (!data && cbData) return ERROR_NOACCESS;
    const std::vector<BYTE> wide = Utf8ToUtf16Le(data, cbData);
    return RegSetValueEx(key, valueName, reserved, type, wide.data(), static_cast<DWORD>(wide.size()));
}

// ---- UTF-8 helpers ----------------------------------------------------------------

LSTATUS RegSetString(HKEY key, const char* valueName, std::string_view text, DWORD type) {
    std::u16string w = Utf8ToUtf16(text);
    std::vector<BYTE> bytes;
    bytes.reserve((w.size() + 1) * 2);
    for (char16_t c : w) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return RegSetValueEx(key, valueName, 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
}

LSTATUS RegGetString(HKEY key, const char* valueName, std::string* text) {
    if (!text) return ERROR_INVALID_PARAMETER;
    DWORD type = 0, size = 0;
    if (LSTATUS e = RegQueryValueEx(key, valueName, nullptr, &type, nullptr, &size)) return e;
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return ERROR_INVALID_DATA;
    std::vector<BYTE> bytes(size + 2);
    // The value may change between the two calls: retry on growth.
    for (int attempt = 0; attempt < 8; ++attempt) {
        DWORD got = static_cast<DWORD>(bytes.size());
        const LSTATUS e = RegQueryValueEx(key, valueName, nullptr, &type, bytes.data(), &got);
        if (e == ERROR_MORE_DATA) {
            bytes.resize(got + 2);
            continue;
        }
        if (e) return e;
        std::u16string w;
        for (DWORD i = 0; i + 1 < got; i += 2) {
            const char16_t c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
            if (c == 0) break;
            w.push_back(c);
        }
        *text = Utf16ToUtf8(w);
        return ERROR_SUCCESS;
    }
    return ERROR_MORE_DATA;
}

LSTATUS RegSetDWORD(HKEY key, const char* valueName, DWORD value) {
    const BYTE b[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                       static_cast<BYTE>(value >> 24)};
    return RegSetValueEx(key, valueName, 0, REG_DWORD, b, 4);
}

LSTATUS RegGetDWORD(HKEY key, const char* valueName, DWORD* value) {
    if (!value) return ERROR_INVALID_PARAMETER;
    BYTE b[4];
    DWORD type = 0, size = sizeof b;
    const LSTATUS e = RegQueryValueEx(key, valueName, nullptr, &type, b, &size);
    if (e == ERROR_MORE_DATA) return ERROR_INVALID_DATA;
    if (e) return e;
    if (type != REG_DWORD || size != 4) return ERROR_INVALID_DATA;
    *value = static_cast<DWORD>(b[0]) | (static_cast<DWORD>(b[1]) << 8) | (static_cast<DWORD>(b[2]) << 16) |
             (static_cast<DWORD>(b[3]) << 24);
    return ERROR_SUCCESS;
}

}  // namespace sys

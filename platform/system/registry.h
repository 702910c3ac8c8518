// The registry: HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE with Windows
// semantics, names in UTF-8.
//
// Storage
// -------
// One SQLite database per hive: "HKCU.db" and "HKLM.db" in
// $TOLVEX_REGISTRY_DIR, else "$XDG_CONFIG_HOME/QEL Systems/" (XDG_CONFIG_HOME
// defaults to ~/.config). WAL mode, a busy timeout, and every write in its own
// transaction, so several processes share a hive safely. HKEY_CLASSES_ROOT is
// HKEY_CURRENT_USER\Software\Classes.
//
// A hive file that is not a database (or is damaged beyond opening) is kept
// aside as "HKCU.db.corrupt-<UTC time>" and an empty hive replaces it.
//
// HKEY_LOCAL_MACHINE is read-only (writes answer ERROR_ACCESS_DENIED, and so
// does opening one of its keys with a write right) unless the environment sets
// TOLVEX_HKLM_WRITABLE=1.
//
// Names
// -----
// Key and value names are case-insensitive and case-preserving: they compare
// by sys::UpperCase (full Unicode simple upper-casing, so "ÄPFEL" finds
// "äpfel"). A value written again under another case keeps its first name.
// Paths separate keys with '\'; a trailing '\' is ignored; an empty component
// elsewhere answers ERROR_BAD_PATHNAME. A key name has at most 255 and a value
// name at most 16383 UTF-16 units (ERROR_INVALID_PARAMETER beyond).
//
// Values
// ------
// The bytes are stored exactly as given, whatever the type: a REG_SZ written
// as UTF-16LE with its terminator reads back as exactly those bytes.
// RegSetString/RegGetString are the UTF-8 convenience forms for REG_SZ.
//
// Buffer sizes passed as "cch" to the enumeration and information functions
// count bytes of the UTF-8 name (without the terminator on output, with room
// for it on input), the way the ANSI forms count characters.
//
// Enumeration order: subkeys in the order of their upper-cased names (code
// point order); values in the order they were first created (rewriting a value
// keeps its place).
//
// Access rights are checked: a handle needs KEY_QUERY_VALUE to read values,
// KEY_SET_VALUE to write or delete them, KEY_ENUMERATE_SUB_KEYS to enumerate
// subkeys, KEY_CREATE_SUB_KEY to create one and KEY_NOTIFY to watch.
// Predefined root handles have every right.
//
// Volatile keys (REG_OPTION_VOLATILE) are stored with the boot id of the
// machine and dropped when a hive is opened after a reboot, so they are shared
// between processes and live until the machine restarts, as on Windows. A
// non-volatile key cannot be created under a volatile one
// (ERROR_CHILD_MUST_BE_VOLATILE). TOLVEX_BOOT_ID replaces the boot id (tests).
//
// RegCreateKeyEx gives every level it creates the class and options of the
// call (so a volatile call creates volatile parents too).
//
// A handle whose key has been deleted answers ERROR_KEY_DELETED.
//
// Change notification
// -------------------
// RegNotifyChangeKeyValue and RegistryWatch are one-shot: they fire once when
// a value of the key changes (REG_NOTIFY_CHANGE_LAST_SET), a subkey is added
// or removed (REG_NOTIFY_CHANGE_NAME), or, with watchSubtree, the same happens
// anywhere below the key; also when the key itself is deleted or its handle
// closed. Writes by other processes fire too: each write logs the changed key
// in the hive in the same transaction and touches "<hive>.changed"; one
// watcher thread per process sleeps on inotify and re-reads the log when that
// file changes (no polling).
//
// Processes: a child made by fork() never uses its parent's connections; the
// first registry call in the child opens its own. Handles opened by the parent
// are not valid in the child.
//
// Thread safety: every function may be called from any thread.
#pragma once

#include "platform/system/wintypes.h"

#include <string>
#include <string_view>

namespace sys {

LSTATUS RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM samDesired, PHKEY result);
LSTATUS RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, const char* keyClass, DWORD options,
                       REGSAM samDesired, const void* securityAttributes, PHKEY result, DWORD* disposition);
LSTATUS RegCloseKey(HKEY key);

// data == nullptr with cbData: the size (ERROR_SUCCESS). A buffer smaller than
// the value: ERROR_MORE_DATA, *cbData = the size needed, *type set. A missing
// value: ERROR_FILE_NOT_FOUND. name nullptr or "" is the key's default value.
LSTATUS RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* cbData);
LSTATUS RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD cbData);
LSTATUS RegDeleteValue(HKEY key, const char* valueName);

// Deletes key\subKey, which must have no subkeys (ERROR_ACCESS_DENIED
// otherwise); an empty subKey deletes the key the handle refers to.
LSTATUS RegDeleteKey(HKEY key, const char* subKey);
// Deletes key\subKey with everything below it; subKey nullptr deletes the
// values and subkeys of key itself and keeps the key. One transaction.
LSTATUS RegDeleteTree(HKEY key, const char* subKey);
// Copies the values and subkeys of src\subKey (src itself when subKey is
// nullptr) into dest. The source is read whole before anything is written,
// so copying a key into its own subtree ends. One transaction.
LSTATUS RegCopyTree(HKEY src, const char* subKey, HKEY dest);
// The shell's name for RegDeleteTree with a subkey.
inline LSTATUS SHDeleteKey(HKEY key, const char* subKey) { return RegDeleteTree(key, subKey ? subKey : ""); }

// Index-based enumeration, ERROR_NO_MORE_ITEMS past the end. A name buffer
// too small answers ERROR_MORE_DATA and leaves *cchName unchanged. For
// RegEnumValue a data buffer too small answers ERROR_MORE_DATA with the name
// filled in and *cbData set to the size needed.
LSTATUS RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* cchName, DWORD* reserved, char* keyClass,
                     DWORD* cchClass, FILETIME* lastWriteTime);
LSTATUS RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* cchValueName, DWORD* reserved, DWORD* type,
                     BYTE* data, DWORD* cbData);
LSTATUS RegQueryInfoKey(HKEY key, char* keyClass, DWORD* cchClass, DWORD* reserved, DWORD* subKeys,
                        DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen,
                        DWORD* maxValueLen, DWORD* securityDescriptor, FILETIME* lastWriteTime);
// Every write is already durable when it returns; nothing to do.
LSTATUS RegFlushKey(HKEY key);

// One-shot change notification on a manual- or auto-reset event from
// platform/system/sync (SetEvent when the change happens). With asynchronous
// FALSE the call blocks until the change instead and the event is unused.
LSTATUS RegNotifyChangeKeyValue(HKEY key, BOOL watchSubtree, DWORD notifyFilter, HANDLE event, BOOL asynchronous);

// The ANSI forms: names as above, and the data of REG_SZ, REG_EXPAND_SZ and
// REG_MULTI_SZ values converted between the caller's UTF-8 (the ANSI code
// page) and the stored UTF-16LE, unit for unit (terminators and embedded
// nulls included). A size query gives the exact UTF-8 size. Other types pass
// their bytes unchanged, like the forms above.
LSTATUS RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* cbData);
LSTATUS RegSetValueExA(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD cbData);

// ---- UTF-8 helpers ------------------------------------------------------------

// Stores text as REG_SZ (or REG_EXPAND_SZ): UTF-16LE with its terminator.
LSTATUS RegSetString(HKEY key, const char* valueName, std::string_view text, DWORD type = REG_SZ);
// Reads a REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ value as UTF-8, up to its
// first terminator (a value without terminator is read whole, a last odd byte
// ignored). Other types: ERROR_INVALID_DATA (ERROR_UNSUPPORTED_TYPE on Windows).
LSTATUS RegGetString(HKEY key, const char* valueName, std::string* text);
LSTATUS RegSetDWORD(HKEY key, const char* valueName, DWORD value);
// The value must be 4 bytes of REG_DWORD (ERROR_INVALID_DATA otherwise).
LSTATUS RegGetDWORD(HKEY key, const char* valueName, DWORD* value);

// ---- change notification without a sync event -----------------------------------

// A one-shot watch whose signal is a file descriptor that becomes readable
// (for poll/epoll together with other descriptors) when it fires.
class RegistryWatch {
public:
    RegistryWatch();
    ~RegistryWatch();
    RegistryWatch(const RegistryWatch&) = delete;
    RegistryWatch& operator=(const RegistryWatch&) = delete;

    // Arms the watch (one-shot). Re-arming replaces a pending watch.
    LSTATUS Arm(HKEY key, bool watchSubtree, DWORD notifyFilter);
    // Cancels a pending watch without firing it.
    void Cancel();
    // Readable while fired and not yet consumed.
    int Fd() const { return fd_; }
    // Waits up to timeoutMs (INFINITE for no limit) for the watch to fire and
    // consumes the signal. True when it fired.
    bool Wait(DWORD timeoutMs);

private:
    int fd_ = -1;
    unsigned long long token_ = 0;
};

}  // namespace sys

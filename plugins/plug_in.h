// PlugIn: the host-side object of one kind of one plug-in file. It knows the
// file, loads the library on first use, resolves and clears the entry points,
// starts the plug-in and keeps a copy of its information record, unloads it
// again, and carries the state the manager keeps per plug-in (order, enabled
// switch, certification, file identity). Each kind derives from it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/plugins/abi/plugin_abi.h"
#include "platform/system/wintypes.h"

// PlugIn::m_flags values.
inline constexpr std::uint16_t kPlugInDescribed = 0x1;
inline constexpr std::uint16_t kPlugInEnabled = 0x2;
inline constexpr std::uint16_t kPlugInHasDialog = 0x4;
inline constexpr std::uint16_t kPlugInHasHelp = 0x8;

// Plug-in kinds, one bit each (scan masks, the general info record).
enum PlugInKind : std::int32_t {
    kKindArchives = 1,
    kKindCameras = 2,
    kKindDecoders = 4,
    kKindEncoders = 8,
    kKindCommands = 16,
    kKindPanes = 32,
    kKindFilters = 64,
    kKindAll = -1,
};

// Load status.
inline constexpr std::int32_t kLoadStatusOk = 0;
inline constexpr std::int32_t kLoadStatusNoLibrary = 1;
inline constexpr std::int32_t kLoadStatusMissingEntries = 2;
inline constexpr std::int32_t kLoadStatusInitFailed = 3;
inline constexpr std::int32_t kLoadStatusNoInfo = 4;

class PlugIn {
public:
    PlugIn();
    virtual ~PlugIn();
    PlugIn(const PlugIn&) = delete;
    PlugIn& operator=(const PlugIn&) = delete;

    virtual PlugInKind Kind() const = 0;
    virtual std::int32_t Load() = 0;
    virtual void Unload();
    virtual bool HasRequiredEntryPoints() const = 0;
    virtual void ClearEntryPoints() = 0;
    virtual std::int32_t ShowPlugInDialog(apl::PlugInWindow owner) = 0;
    virtual std::int32_t Help(apl::PlugInWindow owner, std::int32_t a, std::int32_t b) = 0;
    // Only kinds with cached information store anything; 0 = nothing stored/read.
    virtual std::int32_t SaveInfoToCache(sys::HANDLE key);
    virtual std::int32_t LoadInfoFromCache(sys::HANDLE key);
    virtual void FreeInfo() = 0;
    virtual const apl::PlugInInfo* GetInfo() const = 0;
    // The short names of the formats, in record order.
    virtual std::u16string FormatShortName(int index) const = 0;
    // Calls the plug-in's ErrorHandler (guarded, no fault handling);
    // -1 when it has none; adds 1 to the reaction when it faults.
    virtual std::int32_t CallErrorHandler(std::int32_t quiet) = 0;
    virtual bool HasErrorHandler() const = 0;
    // Texts of the plug-in list's columns: 0 file title, 2 signer, 3 name,
    // 4 format short names, 5 folder. `capacity` counts UTF-16 units with
    // the terminator; the result is cut to fit. Kinds without formats answer
    // columns 0, 2 and 3 only.
    virtual std::u16string GetInfoText(int column, int capacity) const;
    // The display name of the information record held; empty without one.
    virtual std::u16string InfoName() const;
    // The index of the plug-in's icon among its file's icons; -1 without
    // an information record.
    virtual int IconIndex() const;
    // The plug-in's icon (a PNG image) from its file; empty when there is
    // none. Large and small icons are one image here, scaled by the caller.
    std::vector<std::uint8_t> GetIcon(bool large) const;

    // The display name: the information record's, else asked from the plug-in.
    virtual std::u16string GetPlugInName() = 0;

    // Reads the information record anew from the plug-in: false when it
    // does not load.
    bool ReloadInfo();

    bool IsSame(const PlugIn& other) const;
    bool IsBefore(const PlugIn& other) const;
    std::string FileName() const;
    bool IsEnabled() const { return (m_flags.load() & kPlugInEnabled) != 0; }
    void SetEnabled(bool on);
    bool IsLoaded() const { return m_loaded.load() != 0; }
    std::recursive_mutex& Lock() { return m_lock; }

    std::string m_path;
    void* m_module = nullptr;
    std::uint16_t m_priority = 0x8000;
    std::atomic<std::uint16_t> m_flags{kPlugInEnabled};
    std::uint32_t m_fileSize = 0;
    sys::FILETIME m_fileTime{};
    std::int32_t m_useCount = 0;
    std::atomic<std::int32_t> m_loaded{0};
    std::string m_certification = "Uncertified";
    std::string m_publisher;
    std::string m_signer;
    std::int32_t m_signerRead = 0;

protected:
    // Loads the library when it is not loaded; kLoadStatusOk or
    // kLoadStatusNoLibrary. Runs under m_lock.
    std::int32_t LoadLibraryStep();
    void FreeLibrary();
    void* Symbol(const char* name) const;

    std::recursive_mutex m_lock;
};

// The host's own debugger trace of plug-in loading ("PIM: ...").
void PimTrace(const std::string& text);

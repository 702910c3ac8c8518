// TablePlugIn: what the archive, encoder, command, pane, camera and filter
// kinds share on top of PlugIn: an entry-point table resolved by its name
// forms (prefixed narrow, prefixed wide, wide-wide, then the unprefixed name
// into the widest empty slot), the loading sequence (resolve, start, describe),
// and the calling frame every host call into the plug-in runs through: the
// enabled test, loading on first use, the missing-entry test, the fault guard
// and the kind's result codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/plug_in.h"
#include "plugins/plugin_guard.h"
#include "plugins/plugin_quarantine.h"

class TablePlugIn : public PlugIn {
public:
    // The kind's own host codes.
    struct Codes {
        std::int32_t unavailable;  // disabled, or loading failed
        std::int32_t missing;      // no form of the entry point
        std::int32_t fault;        // a fault caught by the guard
    };
    // Positions of the operations every kind has in its table (-1: none).
    struct Common {
        int init, free, info, error, dialog, help, errorHandler;
    };

    TablePlugIn(const apl::EntryNames* names, int count, Codes codes, Common common);

    std::int32_t Load() override;
    void Unload() override;
    bool HasRequiredEntryPoints() const override { return RequiredPresent(); }
    void ClearEntryPoints() override;
    std::int32_t ShowPlugInDialog(apl::PlugInWindow owner) override;
    std::int32_t Help(apl::PlugInWindow owner, std::int32_t a, std::int32_t b) override;
    std::int32_t CallErrorHandler(std::int32_t quiet) override;
    bool HasErrorHandler() const override { return m_common.errorHandler >= 0 && Present(m_common.errorHandler); }
    std::u16string GetPlugInName() override;
    // Kinds without format records (commands, panes, cameras, filters).
    const apl::PlugInInfo* GetInfo() const override { return nullptr; }
    std::u16string FormatShortName(int) const override { return {}; }

    // The plug-in's text of one of its codes: the wide entry, else the
    // narrow one with a narrow buffer of the same capacity.
    std::int32_t GetErrorText(std::int32_t code, char16_t* buffer, std::int32_t capacity);
    bool IsWidePlugIn() const { return m_wide; }
    const Codes& GetCodes() const { return m_codes; }

    // Resolved addresses (tests and the kinds' bridges).
    void* NarrowEntry(int i) const { return m_narrow[static_cast<std::size_t>(i)]; }
    void* WideEntry(int i) const { return m_wideSlot[static_cast<std::size_t>(i)]; }
    void* WideWideEntry(int i) const { return m_wideWide[static_cast<std::size_t>(i)]; }
    bool Present(int i) const;

protected:
    virtual bool RequiredPresent() const = 0;
    // The wide-plug-in note, from the resolved table.
    virtual bool WideNote() const = 0;
    // Starts the plug-in: the wide Init with HostInfo, else the narrow Init
    // with a HostInfoA built for the call.
    virtual std::int32_t Start();
    // Asks for the information record and publishes the host's copy (see
    // PublishedRecord: other threads read it without the lock); 0 on success.
    virtual std::int32_t Describe() = 0;
    virtual bool HasInfo() const = 0;
    // The display name inside a record the plug-in handed out (not kept).
    virtual std::u16string NameOfRecord(const void* record, bool wide) const = 0;
    // Whether ClearEntryPoints keeps the ErrorHandler address.
    virtual bool KeepsErrorHandler() const { return false; }
    // Resolves the table by the rule of the name forms.
    virtual void Resolve();

    // Frame steps 1 and 2: 0 when the plug-in is enabled and loaded.
    std::int32_t Ready();
    // Runs `call` under the guard when the manager asks for it; a caught
    // fault goes to the fault handling and answers the kind's fault code.
    template <class F>
    std::int32_t Guard(F&& call);
    // The widest slot of `entry` called with `args` once ready, guarded.
    template <class Fn, class... Args>
    std::int32_t CallWide(int entry, Args... args);
    // The kind's destructor: Free through the frame, the base unload, the info.
    void Destroy();

    std::vector<void*> m_narrow, m_wideSlot, m_wideWide;
    bool m_wide = false;
    const apl::EntryNames* m_names;
    int m_count;
    Codes m_codes;
    Common m_common;
};

bool HandleExceptionsSetting();

template <class F>
std::int32_t TablePlugIn::Guard(F&& call) {
    std::int32_t result = 0;
    if (!plugguard::MaybeGuarded(HandleExceptionsSetting(), [&] { result = call(); })) {
        ReportPlugInFault(this, nullptr);
        return m_codes.fault;
    }
    return result;
}

template <class Fn, class... Args>
std::int32_t TablePlugIn::CallWide(int entry, Args... args) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    auto fn = reinterpret_cast<Fn>(m_wideSlot[static_cast<std::size_t>(entry)]);
    if (!fn) return m_codes.missing;
    return Guard([&] { return fn(args...); });
}

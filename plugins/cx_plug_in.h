// CX_PlugIn and PX_PlugIn: the host sides of command plug-ins (commands
// listed in the frames' menus and run on the selected files) and pane
// plug-ins (docking panes of the Manage-mode frame). Neither kind bridges
// narrow and wide forms: the caller reads HasWideInterface and builds the
// matching request. Codes: commands -11 unavailable or fault, panes -6; -4
// for a missing entry.
#pragma once

#include <cstdint>
#include <string>

#include "platform/plugins/abi/command_abi.h"
#include "plugins/published_record.h"
#include "plugins/table_plug_in.h"

inline constexpr std::int32_t kCxUnavailable = -11;
inline constexpr std::int32_t kCxMissingEntry = -4;
inline constexpr std::int32_t kPxUnavailable = -6;
inline constexpr std::int32_t kPxMissingEntry = -4;

class CX_PlugIn : public TablePlugIn {
public:
    using Entry = apl::CommandEntry;

    CX_PlugIn();
    ~CX_PlugIn() override;

    PlugInKind Kind() const override { return kKindCommands; }
    void FreeInfo() override;
    const apl::PlugInInfo* GetInfo() const override { return m_info.Get(); }
    std::u16string GetInfoText(int column, int capacity) const override;

    // The commands (the record's m_formatCount of them); null outside.
    const apl::CXP_CommandInfo* GetCommand(int index) const;
    int GetCommandCount() const {
        const apl::PlugInInfo* info = m_info.Get();
        return info ? info->m_formatCount : 0;
    }
    bool HasWideInterface() const { return IsWidePlugIn(); }

    std::int32_t InvokeCommand(const apl::CXP_CommandRequest* request, std::uint32_t* result);
    std::int32_t InvokeCommand(const apl::CXP_CommandRequestA* request, std::uint32_t* result);

protected:
    bool RequiredPresent() const override;
    bool WideNote() const override;
    std::int32_t Describe() override;
    bool HasInfo() const override { return m_info.Get() != nullptr; }
    std::u16string NameOfRecord(const void* record, bool wide) const override;
    bool KeepsErrorHandler() const override { return true; }

private:
    static void FreeRecord(apl::PlugInInfo* info);
    static bool SameRecord(const apl::PlugInInfo& a, const apl::PlugInInfo& b);

    PublishedRecord<apl::PlugInInfo> m_info{FreeRecord, SameRecord};
};

class PX_PlugIn : public TablePlugIn {
public:
    using Entry = apl::PaneEntry;

    PX_PlugIn();
    ~PX_PlugIn() override;

    PlugInKind Kind() const override { return kKindPanes; }
    void FreeInfo() override;
    std::u16string InfoName() const override;
    int IconIndex() const override {
        const apl::PXP_PlugInInfo* info = m_info.Get();
        return info ? info->m_iconIndex : -1;
    }
    std::u16string GetInfoText(int column, int capacity) const override;

    const apl::PXP_PlugInInfo* GetPaneInfo() const { return m_info.Get(); }
    const apl::PXP_PaneInfo* GetPane(int index) const;
    int GetPaneCount() const {
        const apl::PXP_PlugInInfo* info = m_info.Get();
        return info ? info->m_paneCount : 0;
    }
    bool HasWideInterface() const { return IsWidePlugIn(); }

    // Calls only the form matching the record's call-back set: `wide` picks
    // the wide entry.
    std::int32_t StartPane(apl::PXP_StartPaneInfo* info, bool wide);
    std::int32_t PreTranslateMessage(apl::PlugInWindow pane, void* message);
    bool HasPreTranslateMessage() const { return Present(static_cast<int>(Entry::PreTranslateMessage)); }

protected:
    bool RequiredPresent() const override;
    bool WideNote() const override;
    std::int32_t Describe() override;
    bool HasInfo() const override { return m_info.Get() != nullptr; }
    std::u16string NameOfRecord(const void* record, bool wide) const override;

private:
    static void FreeRecord(apl::PXP_PlugInInfo* info);
    static bool SameRecord(const apl::PXP_PlugInInfo& a, const apl::PXP_PlugInInfo& b);

    PublishedRecord<apl::PXP_PlugInInfo> m_info{FreeRecord, SameRecord};
};

// How the command host runs a command: holds the library loaded while it
// runs (m_useCount), calls the entry of the plug-in's width with a result
// variable set to 0 and lets go of the library when the last holder is done.
// Returns the plug-in's result; `answer` receives the low two bits.
std::int32_t RunPlugInCommand(CX_PlugIn* plugIn, int commandIndex, const std::vector<std::string>& files,
                              std::uint32_t* answer);
// How the pane host starts a pane: loads the plug-in, raises m_useCount and
// calls StartPane of the plug-in's width; on failure the count is lowered and
// the library let go at 0. The pane window comes back in `info.pane`.
std::int32_t StartPlugInPane(PX_PlugIn* plugIn, apl::PXP_StartPaneInfo* info);
// Lowers m_useCount (never below 0) and unloads at 0.
void ReleasePlugInUse(PlugIn* plugIn);

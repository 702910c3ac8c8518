#include "products/tolvex/app/mode_window_set.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/system/eventlog.h"
#include "products/tolvex/options/options.h"

ModeFrameParams::ModeFrameParams(std::string basePath, CDBNotificationHandlers* handlers,
                                 std::unique_ptr<COptions> opts, ModeServiceHandles serviceHandles)
    : catalogBasePath(std::move(basePath)),
      notificationHandlers(handlers),
      options(std::move(opts)),
      services(std::move(serviceHandles)) {}

ModeFrameParams::~ModeFrameParams() = default;

CModeWindowSet::CModeWindowSet(const ModeWindowSetParams& params)
    : m_dataManager(params.dataManager),
      m_frameKind(params.frameKind),
      m_actionScriptManager(params.actionScriptManager) {
    // The actions controller and its category manager exist only with an
    // action script manager, and action scripts are not part of the program yet.
    if (m_actionScriptManager) sys::DebugOut("Mode window set: actions controller skipped: action scripts are not built yet\n");
}

CModeWindowSet::~CModeWindowSet() = default;

void CModeWindowSet::AddMode(IModeInterface* frame) {
    if (!frame) return;
    m_frames.push_back(frame);
    if (frame->GetModeKind() == ModeKind::Manage) m_hasBrowser = 1;
}

bool CModeWindowSet::ContainsMode(const IModeInterface* frame) const {
    return std::find(m_frames.begin(), m_frames.end(), frame) != m_frames.end();
}

bool CModeWindowSet::RemoveModeWindow(const IModeInterface* frame) {
    const auto it = std::find(m_frames.begin(), m_frames.end(), frame);
    if (it == m_frames.end()) return false;
    m_frames.erase(it);
    if (!Find(ModeKind::Manage)) m_hasBrowser = 0;
    return true;
}

IModeInterface* CModeWindowSet::Find(ModeKind kind) const {
    for (IModeInterface* frame : m_frames) {
        if (frame->GetModeKind() == kind) return frame;
    }
    return nullptr;
}

namespace {

constexpr std::size_t kKindCount = static_cast<std::size_t>(ModeKind::Online) + 1;

std::array<ModeFrameCreator, kKindCount>& Creators() {
    static std::array<ModeFrameCreator, kKindCount> creators;
    return creators;
}

void Collect(const ModeWindowSetList& sets, ModeKind kind, std::vector<IModeInterface*>& out) {
    for (const auto& set : sets) {
        if (IModeInterface* frame = set->Find(kind)) out.push_back(frame);
    }
}

}  // namespace

void RegisterModeFrameCreator(ModeKind kind, ModeFrameCreator creator) {
    Creators()[static_cast<std::size_t>(kind)] = std::move(creator);
}

void UnregisterModeFrameCreator(ModeKind kind) { Creators()[static_cast<std::size_t>(kind)] = nullptr; }

bool HasModeFrameCreator(ModeKind kind) { return static_cast<bool>(Creators()[static_cast<std::size_t>(kind)]); }

const ModeFrameCreator* FindModeFrameCreator(ModeKind kind) {
    const ModeFrameCreator& creator = Creators()[static_cast<std::size_t>(kind)];
    return creator ? &creator : nullptr;
}

void GetAllViewers(const ModeWindowSetList& sets, std::vector<IModeInterface*>& out) {
    Collect(sets, ModeKind::View, out);
}
void GetAllPhotosFrames(const ModeWindowSetList& sets, std::vector<IModeInterface*>& out) {
    Collect(sets, ModeKind::Photos, out);
}
void GetAllOnlineFrames(const ModeWindowSetList& sets, std::vector<IModeInterface*>& out) {
    Collect(sets, ModeKind::Online, out);
}
void GetAllModeBrowsersOnly(const ModeWindowSetList& sets, std::vector<IModeInterface*>& out) {
    Collect(sets, ModeKind::Manage, out);
}

void GetAllModeBrowsers(const ModeWindowSetList& sets, std::vector<IModeInterface*>& out) {
    for (const auto& set : sets) {
        if (IModeInterface* browser = set->FindBrowser()) out.push_back(browser);
        if (IModeInterface* online = set->FindOnlineFrame()) {
            if (IModeInterface* embedded = online->GetEmbeddedBrowser()) out.push_back(embedded);
        }
    }
}

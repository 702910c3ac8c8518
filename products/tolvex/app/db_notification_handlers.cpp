#include "products/tolvex/app/db_notification_handlers.h"

#include <algorithm>
#include <vector>

#include "catalog/engine/db_update_notif.h"
#include "products/tolvex/app/mode_window_set.h"

int CDBNotificationHandlers::Handle(cat::CNotification* notification) {
    if (!notification || notification->kind != cat::CDBUpdateNotif::kKind) return 1;
    const unsigned value = notification->FirstValue();
    if (value == 0) return 1;
    const auto* update = dynamic_cast<const cat::CDBUpdateNotif*>(notification);
    const bool post = !update || update->delivery != 0;
    std::vector<IBrowser*> frames;
    {
        std::lock_guard<std::mutex> l(m_lock);
        frames.assign(m_frames.begin(), m_frames.end());
    }
    for (IBrowser* frame : frames)
        if (frame->HasFrameWindow()) frame->DeliverCatalogNotification(value, post);
    return 1;
}

bool CDBNotificationHandlers::AddFrame(IBrowser* frame) {
    std::lock_guard<std::mutex> l(m_lock);
    if (!frame || std::find(m_frames.begin(), m_frames.end(), frame) != m_frames.end()) return false;
    m_frames.push_front(frame);
    return true;
}

bool CDBNotificationHandlers::ContainsFrame(IBrowser* frame) const {
    std::lock_guard<std::mutex> l(m_lock);
    return std::find(m_frames.begin(), m_frames.end(), frame) != m_frames.end();
}

void CDBNotificationHandlers::RemoveFrame(IBrowser* frame) {
    std::lock_guard<std::mutex> l(m_lock);
    const auto it = std::find(m_frames.begin(), m_frames.end(), frame);
    if (it != m_frames.end()) m_frames.erase(it);
}

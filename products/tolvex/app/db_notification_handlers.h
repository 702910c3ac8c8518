// CDBNotificationHandlers: the program's one receiver of catalog changes. It
// keeps the connected browsing frames, newest first, and relays each change
// of the catalog's contents to their windows.
#pragma once

#include <list>
#include <mutex>

#include "catalog/request/catalog_notifications.h"

class IBrowser;

// The message a frame gets with the change's value.
inline constexpr unsigned kMsgCatalogNotification = 20147;

class CDBNotificationHandlers : public cat::CNotificationHandlers {
public:
    // Relays a content change with a non-zero value to every connected frame
    // with a window: posted when the change is to be told asynchronously,
    // else sent. Always answers 1.
    int Handle(cat::CNotification* notification) override;
    int OnCatalogNotification(cat::CNotification* notification) { return Handle(notification); }

    // Puts the frame at the head of the list; false when it is already there.
    bool AddFrame(IBrowser* frame);
    bool ContainsFrame(IBrowser* frame) const;
    // Called by a frame going away: its first node leaves the list.
    void RemoveFrame(IBrowser* frame);

private:
    // Frames join and leave on the user-interface thread while changes may
    // arrive on a catalog worker: the list is walked over a copy.
    mutable std::mutex m_lock;
    std::list<IBrowser*> m_frames;
};

// The catalog layer's windows in the program's user interface: the
// unable-to-connect dialog, the layer's message boxes and the help link,
// put into the catalog call-back table. Whatever thread asks, the windows
// open on the user-interface thread (the one that installs them): a dialog
// that needs an answer waits for it, a message box from another thread is
// posted and the asker goes on.
#pragma once

#include "catalog/access/catalog_callbacks.h"

namespace catui {

// Fills the layer's window slots of the table (call on the user-interface
// thread, with the toolkit running, before the table is installed).
void AddCatalogWindows(cat::CCatalogCallbacks& table);

// Ends what AddCatalogWindows set up (the user-interface thread's receiver);
// boxes posted and not yet shown are dropped.
void RemoveCatalogWindows();

}  // namespace catui

// The texts of the plug-in host, the image writer and the Save As and
// wallpaper flows, by string id of the resource library. The host stays free
// of the user-interface toolkit: the UI installs its string lookup
// (ui::res::TryLoadString fits the signature) so that the texts follow the
// user's language; without one, or for an id it does not know, the English
// texts kept here are used.
#pragma once

#include <string>

using PlugInStringLoader = bool (*)(unsigned int id, std::string* out);

// Installs (or, with nullptr, removes) the lookup; once, at start-up.
void SetPlugInStringLoader(PlugInStringLoader loader);
// The text of the id; empty for an id neither knows.
std::string PlugInString(unsigned int id);
// Whether the id has a text (the lookup's or a built-in one).
bool HasPlugInString(unsigned int id);

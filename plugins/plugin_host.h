// Starting and stopping the plug-in host the way the application does it:
// the manager with the program's settings, the file filter, the scan of the
// "PlugIns" folder beside the program and the standard decoder loaded before
// the first image is opened.
#pragma once

#include <cstdint>
#include <string>

struct PlugInHostOptions {
    std::string productName;             // the product name shown to plug-ins
    std::int32_t layeredFormatSwitch = 0;
    bool useExceptionFilter = true;      // the "UseExceptionFilter" option
};

// Refuses the plug-in files the program never loads ("cx_platora31.apl",
// "cx_html.apl", in any case); keeps every other name.
bool PlugInHostFileFilter(const std::string& fileName);

// Runs the start-up once, on the thread that owns the user interface, before
// any other code uses the manager. Returns the number of plug-in objects
// registered by the scan.
int StartPlugInHost(const PlugInHostOptions& options);
// The program's exit.
void StopPlugInHost();

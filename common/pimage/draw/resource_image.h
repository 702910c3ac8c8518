// Bitmaps of images kept in the program's resource library.
#pragma once

#include <string>

#include "common/pimage/bitmap/dib.h"

// The image stored as custom resource `id` of `type` (PNG, JPEG, BMP...,
// whatever the toolkit decodes) as a bitmap of its own depth: 32-bit when it
// has alpha, else 24-bit. `module` names the resource module (the program's
// resource library; it may be null). Empty when there is no such resource or
// it does not decode.
CDIBPtr LoadDIBFromResource(const void* module, unsigned id, const std::string& type);

// COptions: an option set over a registry root under HKEY_CURRENT_USER. It
// creates each settings group on first request, loads it and hands out its
// SharedLocked handle; the groups live as long as the set.
#pragma once

#include <memory>
#include <string>

#include "common/pimage/color/color_options.h"

class CColorMgtOptions;

class COptions {
public:
    // `root`: the registry key path of the product, for example
    // "Software\\QEL Systems\\Tolvex Photo Editor\\110".
    explicit COptions(std::string root);
    virtual ~COptions();
    COptions(const COptions&) = delete;
    COptions& operator=(const COptions&) = delete;

    const std::string& GetRoot() const { return m_root; }
    // The colour-management group, created and loaded on the first request.
    ColorOptionsHandle GetColorMgtOptions();

private:
    std::string m_root;
    std::unique_ptr<CColorMgtOptions> m_colorMgt;
    ColorOptionsHandle m_colorMgtHandle;
};

#include "products/tolvex/options/options.h"

#include "products/tolvex/options/color_mgt_options.h"

COptions::COptions(std::string root) : m_root(std::move(root)) {}

// The handle's holder may outlive the set; the group does not.
COptions::~COptions() {
    m_colorMgtHandle.Release();
    m_colorMgt.reset();
}

ColorOptionsHandle COptions::GetColorMgtOptions() {
    if (!m_colorMgt) {
        m_colorMgt = std::make_unique<CColorMgtOptions>(m_root);
        m_colorMgt->Load();
        m_colorMgtHandle.Reset(m_colorMgt.get());
    }
    return m_colorMgtHandle;
}

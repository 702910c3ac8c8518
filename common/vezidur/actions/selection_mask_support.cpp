#include "common/vezidur/actions/selection_mask_support.h"

#include "common/pimage/bitmap/dib_factory.h"
#include "common/vezidur/actions/mask_run_length.h"

CSelectionMaskActionSupport::CSelectionMaskActionSupport(const CDIBPtr& image, bool deepCopy) {
    if (image.IsEmpty()) return;
    CDIBPtr own = image;
    if (deepCopy) {
        auto factory = GetDIBFactory();
        own = factory ? factory->CloneDIB(image) : CDIBPtr();
        if (own.IsEmpty()) return;
    }
    m_encoding = par::Async([this, copy = own] {
        int binary = 1;
        CRunLengthEncoding::Encode(copy, m_text, binary);
        m_binary = binary;
    });
}

void CSelectionMaskActionSupport::Settle() {
    if (!m_encoding) return;
    auto task = std::move(*m_encoding);
    m_encoding.reset();
    task.Get();
}

const std::string& CSelectionMaskActionSupport::GetText() {
    Settle();
    return m_text;
}

bool CSelectionMaskActionSupport::IsBinaryForm() {
    Settle();
    return m_binary != 0;
}

CDIBPtr CSelectionMaskActionSupport::GetImage() {
    if (m_image.IsEmpty()) {
        Settle();
        if (!m_text.empty()) m_image = CRunLengthEncoding::Decode(m_text);
    }
    return m_image;
}

void CSelectionMaskActionSupport::SetText(std::optional<std::string> text) {
    Settle();
    if (!text) {
        m_text.clear();
        return;
    }
    m_text = std::move(*text);
    // An empty text has no form of its own; it stays with the binary one, as
    // a new object has it, so that it is written back the way it was read.
    m_binary = m_text.empty() || CRunLengthEncoding::IsBinaryText(m_text) ? 1 : 0;
}

void CSelectionMaskActionSupport::SetTextAndForm(std::string text, bool binary) {
    Settle();
    m_text = std::move(text);
    m_binary = binary ? 1 : 0;
}

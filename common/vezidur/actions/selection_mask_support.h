// CSelectionMaskActionSupport: a mask carried inside an action as its
// run-length text, made on a background task when the action is made from
// an image, and the image decoded from that text when it is needed.
#pragma once

#include <optional>
#include <string>

#include "common/pimage/bitmap/dib.h"
#include "platform/par/par.h"

class CSelectionMaskActionSupport {
public:
    CSelectionMaskActionSupport() = default;
    // Starts encoding `image` on a task; the image itself is not kept. With
    // deepCopy the task works on a copy of the pixels, so that the caller may
    // change its mask at once.
    explicit CSelectionMaskActionSupport(const CDIBPtr& image, bool deepCopy = false);
    CSelectionMaskActionSupport(const CSelectionMaskActionSupport&) = delete;
    CSelectionMaskActionSupport& operator=(const CSelectionMaskActionSupport&) = delete;

    // The text (after waiting for the encoding).
    const std::string& GetText();
    // The image decoded from the text; empty when the text is empty or
    // cannot be read.
    CDIBPtr GetImage();
    // Empty text when none; the form follows the text.
    void SetText(std::optional<std::string> text);
    // The text and its form as read from a versioned element (the form
    // follows the version, not the text).
    void SetTextAndForm(std::string text, bool binary);
    void ReleaseImage() { m_image = CDIBPtr(); }
    bool IsBinaryForm();

private:
    void Settle();

    CDIBPtr m_image;
    std::string m_text;
    int m_binary = 1;
    std::optional<par::Task<void>> m_encoding;
};

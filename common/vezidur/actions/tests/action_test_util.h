// Small pictures and element helpers for the action tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common/pimage/bitmap/dib_factory.h"
#include "core/xml/xml_parser.h"

namespace at {

inline void EnsureFactory() {
    if (!GetDIBFactory()) CreateDIBFactory();
}

// A picture of 24, 32 or 64 bits with a varied pattern in every sample.
inline CDIBPtr Pattern(int w, int h, int bpp) {
    EnsureFactory();
    CDIBPtr img = GetDIBFactory()->GetDIB(w, h, bpp);
    const int bytes = w * bpp / 8;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = img->GetScanLine(y);
        for (int x = 0; x < bytes; ++x) row[x] = static_cast<std::uint8_t>((x * 37 + y * 91 + (x * y) % 13) & 0xFF);
    }
    return img;
}

inline CDIBPtr GreyMask(int w, int h, std::uint8_t value) {
    EnsureFactory();
    CDIBPtr m = GetDIBFactory()->GetGrayDIB(w, h);
    // Padding too: the mask text covers it.
    for (int y = 0; y < h; ++y) std::memset(m->GetScanLine(y), value, static_cast<std::size_t>(m->GetStride()));
    return m;
}

inline bool SameBytes(const CDIBPtr& a, const CDIBPtr& b) {
    if (a.IsEmpty() || b.IsEmpty() || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return false;
    const int bytes = a->GetWidth() * a->GetBitCount() / 8;
    for (int y = 0; y < a->GetHeight(); ++y)
        for (int x = 0; x < bytes; ++x)
            if (a->GetScanLine(y)[x] != b->GetScanLine(y)[x]) return false;
    return true;
}

inline std::string Text(const qel::CXMLNode* node) {
    std::string out;
    qel::CXMLParser::WriteNode(out, node);
    return out;
}

// The root of a parsed text (owned by the parser).
inline const qel::CXMLNode* Parse(qel::CXMLParser& parser, const std::string& text) {
    return parser.Parse(text) ? parser.GetRoot() : nullptr;
}

// The element an action writes (target layer 0, step `index`), as text.
template <class A>
std::string Written(A& action, int index = 0) {
    action.SetTargetLayerIndex(0);
    qel::CXMLNode root("Script");
    if (!action.WriteParams(&root, index, nullptr)) return {};
    return Text(root.ChildAt(0));
}

// Reads the first element of `text` into the action.
template <class A>
bool ReadsFromText(const std::string& text, A& action) {
    qel::CXMLParser parser;
    const qel::CXMLNode* root = Parse(parser, "<Script>" + text + "</Script>");
    int step = 0;
    return root && root->ChildAt(0) && action.ReadParams(root->ChildAt(0), step, nullptr);
}

// `text` with its first `from` replaced; a `from` that is not there fails
// the test (a refusal case must change the element it means to).
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "not in the element: " << from;
        return {};
    }
    return text.replace(at, from.size(), to);
}

}  // namespace at

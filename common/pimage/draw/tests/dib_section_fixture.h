// A device-independent section made through the drawing layer, for the
// scaler tests: any size and depth, with a full 256-entry colour table.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/dc.h"

namespace scaled_draw_test {

struct Section {
    gdi::HBITMAP handle = nullptr;
    uint8_t* bits = nullptr;
    std::vector<RGBQUAD> table;  // the colour table the section was made with
    // |entry(i)| gives colour table entry i.
    template <class Entry>
    Section(int w, int h, int bpp, Entry entry) {
        std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
        auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        hdr->biSize = 40;
        hdr->biWidth = w;
        hdr->biHeight = h;
        hdr->biPlanes = 1;
        hdr->biBitCount = static_cast<sys::WORD>(bpp);
        auto* colors = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
        for (int i = 0; i < 256; ++i) colors[i] = entry(i);
        table.assign(colors, colors + 256);
        void* p = nullptr;
        handle = gdi::CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.data()), gdi::DIB_RGB_COLORS,
                                       &p, nullptr, 0);
        bits = static_cast<uint8_t*>(p);
    }
    ~Section() {
        if (handle) gdi::DeleteObject(handle);
    }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;
};

}  // namespace scaled_draw_test

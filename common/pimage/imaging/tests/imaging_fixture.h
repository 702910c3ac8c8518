// The bitmap factory for the imaging tests, and small bitmap makers.
#pragma once

#include <cstring>

#include "common/pimage/bitmap/tests/dib_factory_fixture.h"

namespace imaging_test {

using dib_test::FactoryTest;

// A grey 8-bit bitmap whose memory row r holds `value(r)` in every pixel.
template <class Fn>
CDIBPtr GreyRows(int w, int h, Fn value) {
    CDIBPtr d = GetDIBFactory()->GetGrayDIB(w, h);
    for (int r = 0; r < h; ++r) std::memset(d->GetScanLine(r), value(r), static_cast<size_t>(d->GetStride()));
    return d;
}

}  // namespace imaging_test

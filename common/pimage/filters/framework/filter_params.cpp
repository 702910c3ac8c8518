#include "common/pimage/filters/framework/filter_params.h"

#include <cmath>

void CFilterParams::Init() {
    ThreadsAllowed = 1;
    ConversionAllowed = 1;
    Destination.Release();
    FirstRow = 0;
    EndRow = 0;
    ProgressCallback = nullptr;
    ProgressUserData = nullptr;
    ProgressStart = 0.0;
    ProgressEnd = 1.0;
    Reserved = 0;
    InPlace = 0;
    FilterFloat = 1.0f;
    FilterInt = 0;
}

bool CFilterParams::Equals(const CFilterParams& o) const {
    return ThreadsAllowed == o.ThreadsAllowed && ConversionAllowed == o.ConversionAllowed &&
           Destination == o.Destination && FirstRow == o.FirstRow && EndRow == o.EndRow &&
           ProgressCallback == o.ProgressCallback && ProgressUserData == o.ProgressUserData &&
           ProgressStart == o.ProgressStart && ProgressEnd == o.ProgressEnd && Reserved == o.Reserved &&
           InPlace == o.InPlace && FilterFloat == o.FilterFloat && FilterInt == o.FilterInt;
}

int CFilterParams::ProgressPercent(double done, double total) const {
    const double fraction = total > 0 ? done / total : 1.0;
    return static_cast<int>((fraction * (ProgressEnd - ProgressStart) + ProgressStart) * 100.0);
}

bool CFilterParams::ReportProgress(double done, double total) const {
    if (!ProgressCallback) return true;
    return ProgressCallback(ProgressUserData, ProgressPercent(done, total), 100) != 0;
}

int FilterParamsProgress(void* params, unsigned done, unsigned total) {
    const auto* p = static_cast<const CFilterParams*>(params);
    if (!p || !p->ProgressCallback) return 1;
    return p->ProgressCallback(p->ProgressUserData, static_cast<int>(done), static_cast<int>(total));
}

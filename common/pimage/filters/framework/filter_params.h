// CFilterParams: the common fields every filter's parameter class starts with,
// and the progress call-back through which filters report and are cancelled.
#pragma once

#include <memory>

#include "common/pimage/bitmap/dib.h"

// (user data, position, total) -> 0 asks the filter to stop.
using FilterProgressCallback = int (*)(void* userData, int done, int total);

class CFilterParams {
public:
    CFilterParams() = default;
    CFilterParams(const CFilterParams&) = default;
    CFilterParams& operator=(const CFilterParams&) = default;
    virtual ~CFilterParams() = default;

    // Resets the common fields to their defaults (own fields keep their values).
    virtual void Init();
    // Base: compares the common fields (the destination by identity).
    // Subclasses compare only their own fields, after checking the class.
    virtual bool Equals(const CFilterParams& other) const;
    virtual std::unique_ptr<CFilterParams> Clone() const = 0;

    // Progress of a filter that has done `done` of `total`: the position
    // trunc((start + (end - start) * done / total) * 100) out of 100.
    int ProgressPercent(double done, double total) const;
    // Calls the callback (when there is one) with that position; false = stop.
    bool ReportProgress(double done, double total) const;

    int ThreadsAllowed = 1;
    int ConversionAllowed = 1;
    // When set, a filter writes into this image instead of allocating its
    // result (band runs with a shared output).
    CDIBPtr Destination;
    int FirstRow = 0;
    int EndRow = 0;  // exclusive; 0 .. 0 means all rows
    FilterProgressCallback ProgressCallback = nullptr;
    void* ProgressUserData = nullptr;
    double ProgressStart = 0.0;
    double ProgressEnd = 1.0;
    int Reserved = 0;
    int InPlace = 0;  // a filter may write into the source and return it
    float FilterFloat = 1.0f;
    int FilterInt = 0;
};

// The parameters' callback in the form the bitmap routines report through
// (ProgressProc), their user data being the CFilterParams; without a
// callback the answer is 1 (go on).
int FilterParamsProgress(void* params, unsigned done, unsigned total);

// Helper for parameter classes: `Clone` as a copy of the most derived class.
template <class Derived>
class CFilterParamsT : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

// Fresh parameters of a sub-filter that report through the caller's
// progress callback and user data.
template <class TParams>
TParams SubFilterParams(const CFilterParams& caller) {
    TParams p;
    p.ProgressCallback = caller.ProgressCallback;
    p.ProgressUserData = caller.ProgressUserData;
    return p;
}

// CClarity: mid-tone local contrast raised (or lowered) by pushing every
// channel away from (or toward) a blurred copy of the picture, weighted by a
// bell over the tone and by a response to the difference that is full from
// half the range on. 8- and 16-bit grey, 24-bit and 64-bit pictures (alpha
// kept). The blurred copy comes from the filter's blur cache, so repeated
// runs with one radius on one source blur once.
#pragma once

#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

class CClarityFilterParams : public CFilterParamsT<CClarityFilterParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    double Amount = 0.0;  // positive raises local contrast, negative lowers it
    int Radius = 50;      // blur radius in pixels (the clarity action: 2 % of the diagonal)
};

class CClarity : public CImageFilter {
public:
    static constexpr int kFilterId = 48;

    CClarity();
    // The output is the source itself with the in-place flag, else a new
    // picture; empty when the blur fails, for another depth, or on cancel.
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }

    // The mid-tone weight: a bell of width 0.15 around mid-grey over n levels.
    const std::vector<double>& MidtoneWeights() const { return m_weights; }
    // The difference response: sin(i x 3.14 / M) below the knee, 1 from it.
    const std::vector<double>& DifferenceResponse() const { return m_response; }

private:
    void BuildTables(int levels);

    std::vector<double> m_weights;
    std::vector<double> m_response;
};

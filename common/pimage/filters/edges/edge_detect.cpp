#include "common/pimage/filters/edges/edge_detect.h"

#include "common/pimage/filters/convolution/convolve.h"

CDIBPtr CEdgeDetect::Run(const CDIBPtr& source, CFilterParams& params) {
    if (source.IsEmpty()) return {};
    SetCurrentSource(source);
    CConvolve convolve;
    CConvolveParams p;
    p.Matrix = {1, 1, 1, 1, -8, 1, 1, 1, 1};
    p.DivisionFactor = 1;
    p.Bias = 0;
    p.ProgressCallback = params.ProgressCallback;
    p.ProgressUserData = params.ProgressUserData;
    p.ProgressStart = params.ProgressStart;
    p.ProgressEnd = params.ProgressEnd;
    CDIBPtr result = convolve.Apply(source, p);
    ReleaseSource();
    return result;
}

// Repaint of the layer view over the 20-layer 24-megapixel document after
// one layer's opacity changed, at a zoom that fits the document into the
// window and at 100 % (scrolled to the middle), beside one full composite of
// the same document. Needs a display (run under xvfb-run).
//
// Every step of the repaints changes the opacity of layer 10, the selected
// one, by one (between 80 and 81) and paints the whole window at once (Update), as the edit view
// does after a Layers-pane change; the full composite draws the whole
// document anew at full size on the processor after the same change. The
// ratios (repaint / composite) come from repetitions of all three
// benchmarks interleaved at random (bench/common/peer_ratio.h).
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/common/bench_toolkit.h"
#include "bench/common/peer_ratio.h"
#include "bench/layers/big_document.h"
#include "common/layerengine/view/layer_view.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/layers/layer_renderer.h"
#include "platform/par/par.h"
#include "platform/ui/app.h"
#include "platform/ui/messages.h"

namespace {

constexpr int kViewW = 1500, kViewH = 1000;

// TOLVEX_BENCH_THREADS=n runs the repaints and the composite on n threads.
const bool kThreadsSet = [] {
    if (const char* t = std::getenv("TOLVEX_BENCH_THREADS")) par::SetMaxThreads(std::atoi(t));
    return true;
}();
constexpr int kChangedLayer = 10;

struct ViewHost {
    ui::Window frame;
    CLayerView view;
    std::shared_ptr<CEMMultiLayerManager> doc;
    std::shared_ptr<CEMLayerRenderer> renderer;
    int opacity = 80;

    ViewHost() {
        CreateDIBFactory();
        pgpu::InitDirect2DManager();
        doc = bench_layers::MakeBigDocument();
        // The layer changed is the one selected, as in the Layers pane.
        doc->SelectLayerAt(kChangedLayer, 0);
        auto* f = new wxFrame(nullptr, wxID_ANY, "layer view", wxDefaultPosition, wxDefaultSize);
        f->SetClientSize(kViewW, kViewH);
        frame.Attach(f, true);
        view.Create(&frame, 1001, RECT{0, 0, kViewW, kViewH});
        f->Show();
        renderer = std::make_shared<CEMLayerRenderer>();
        renderer->SetDocument(doc);
        view.SetDirect2DPainting(1);
        view.SetRenderer(renderer);
        view.SetImage(doc->GetCurrentComposite(), 1, 0);
        Settle();
    }
    ~ViewHost() {
        view.DestroyWindow();
        frame.DestroyWindow();
    }
    void Settle() {
        for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
        ui::PumpPendingMessages();
    }
    // The fitting zoom (the document whole, a 10-pixel margin), or 100 %
    // centred on the document's middle; one paint to fill the caches.
    void Zoom(bool fit) {
        if (fit) {
            const double s = std::min((kViewW - 20.0) / bench_layers::kWidth, (kViewH - 20.0) / bench_layers::kHeight);
            view.SetZoom(static_cast<int>(s * 1000), 1000);
        } else {
            view.SetZoom(1, 1);
            const POINT middle{bench_layers::kWidth / 2, bench_layers::kHeight / 2};
            view.ScrollToCentre(&middle, 1);
        }
        Settle();
        Step();
    }
    void Step() {
        opacity = opacity == 80 ? 81 : 80;
        doc->SetLayerOpacity(kChangedLayer, opacity);
        view.GetWx()->Refresh(false);
        view.GetWx()->Update();
    }
};

ViewHost* g_host = nullptr;

void BM_Repaint(benchmark::State& state) {
    ViewHost& h = *g_host;
    h.Zoom(state.range(0) != 0);
    const std::uint64_t requests = h.view.GetCompositeRequestCount();
    for (auto _ : state) h.Step();
    // Each step must have painted (asked the renderer for what shows).
    if (h.view.GetCompositeRequestCount() - requests < static_cast<std::uint64_t>(state.iterations()))
        state.SkipWithError("a step did not paint");
    state.counters["zoom_pct"] = h.view.GetZoomFactor() * 100;
}
BENCHMARK(BM_Repaint)->Arg(1)->Arg(0)->ArgName("fit")->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_FullComposite(benchmark::State& state) {
    ViewHost& h = *g_host;
    for (auto _ : state) {
        state.PauseTiming();
        h.opacity = h.opacity == 80 ? 81 : 80;
        h.doc->SetLayerOpacity(kChangedLayer, h.opacity);
        state.ResumeTiming();
        CDIBPtr composite = h.doc->RenderComposite();
        benchmark::DoNotOptimize(composite);
    }
}
BENCHMARK(BM_FullComposite)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    if (!bench_toolkit::Start(argv[0])) return 1;
    int rc = 0;
    {
        ViewHost host;
        g_host = &host;
        const char* same = "the same document after the same one-layer opacity change: the view's repaint of its "
                           "1500 x 1000 window against one full composite drawn anew";
        rc = bench_peer::Main(argc, argv,
                              {{"BM_Repaint/fit:1", "BM_FullComposite", std::string(same) + ", at the fitting zoom"},
                               {"BM_Repaint/fit:0", "BM_FullComposite", std::string(same) + ", at 100 %"}},
                              3);
        g_host = nullptr;
    }
    bench_toolkit::Stop();
    return rc;
}

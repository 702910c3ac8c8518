// Page-scroll repaint time of the grouped list against the toolkit's plain
// list control in virtual report mode, on a display (run under Xvfb; see
// README.md for the cases and figures).
//
// Both lists sit side by side in one shown frame, the same width, with the
// same 100,000 items (three columns of the same texts and widths, the
// program's dialog font, nothing selected); the grouped list in its details
// mode, ungrouped or in 100 groups of 1,000. The rows are not equally high
// (the grouped list's follow the small icon height), so the grouped list is
// measured both as tall as the plain list and as tall as the plain list's
// rows per page. One step pages a list down once and paints it at once
// (Update); from its last page a step first goes back to the top (once in
// some 3,000 steps). The interleaved benchmark takes one step of each list
// per iteration and reports both mean times and their ratio, so both see
// the same machine load.
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "controls/tests/sample_list.h"
#include "platform/ui/app.h"
#include "platform/ui/dpi.h"
#include "platform/ui/frame.h"
#include "platform/ui/messages.h"

namespace {

constexpr int kItems = 100000;
constexpr int kWidth = 620, kHeight = 640;

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// The toolkit's list in virtual report mode: texts asked for per cell.
class PlainVirtualList : public wxListCtrl {
public:
    PlainVirtualList(wxWindow* parent, wxPoint at)
        : wxListCtrl(parent, wxID_ANY, at, wxSize(kWidth, kHeight), wxLC_REPORT | wxLC_VIRTUAL) {
        SetFont(ui::MakeFont(ui::DefaultGuiFont()));  // the grouped list's font
        for (int c = 0; c < 3; ++c) AppendColumn(SampleList::kColumnNames[c], wxLIST_FORMAT_LEFT, SampleList::kColumnWidths[c]);
        SetItemCount(kItems);
        // Its paints, to be sure every step drew.
        for (wxWindow* child : GetChildren())
            child->Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
                ++paints;
                e.Skip();
            });
    }
    wxString OnGetItemText(long item, long column) const override {
        return wxString::FromUTF8(SampleList::CellText(static_cast<int>(item), static_cast<int>(column)));
    }
    long paints = 0;
};

struct Lists {
    ui::FrameWnd frame;
    SampleList grouped;
    PlainVirtualList* plain = nullptr;
    int plainPage = 0;  // rows per page of the plain list

    Lists() {
        frame.Create("Lists", sys::RECT{0, 0, 2 * kWidth + 40, kHeight + 200});  // room for the taller grouped list
        grouped.Create(ui::WS_CHILD | ui::WS_VISIBLE, sys::RECT{0, 0, kWidth, kHeight}, &frame, 100);
        grouped.AddColumns();
        sys::SIZE tile{112, 84};
        grouped.SetItemSize(&tile);  // the details rows follow the columns and the small icon height
        grouped.SetViewMode(1);
        plain = new PlainVirtualList(frame.GetWx(), wxPoint(kWidth + 20, 0));
        frame.GetWx()->Show();
        for (int i = 0; i < 20; ++i) wxTheApp->Yield(true);
        plainPage = plain->GetCountPerPage();
    }
    // The grouped list as tall as the plain one, or only as tall as the
    // plain list's rows per page (its rows are lower: more of them fit).
    void SizeGrouped(bool sameRows) {
        const int rowH = static_cast<int>(grouped.GetCellSize(1).cy);
        const int height = sameRows ? ui::DpiScaleY(20) + plainPage * rowH : kHeight;
        grouped.MoveWindow(sys::RECT{0, 0, kWidth, height});
        for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
    }
    void FillGrouped(bool groups) {
        if (groups) grouped.FillTable(std::vector<int>(kItems / 1000, 1000));
        else grouped.FillTable({}, kItems);
        entries = kItems + (groups ? kItems / 1000 : 0);
        grouped.GetWx()->Update();
        ui::PumpPendingMessages();
    }
    // One page down and its paint; from the last page back to the top.
    void StepGrouped() {
        if (grouped.GetLastVisible() >= entries - 1) {
            grouped.ScrollEntryToTop(0, sys::FALSE_, sys::FALSE_);
            ui::PumpPendingMessages();
            grouped.GetWx()->Update();
        }
        grouped.SendMessage(sys::WM_VSCROLL, ui::SB_PAGEDOWN, 0);
        ui::PumpPendingMessages();  // the list posts its repaint to itself
        grouped.GetWx()->Update();
    }
    void StepPlain() {
        if (plain->GetTopItem() + 2 * plainPage >= kItems) {
            plain->EnsureVisible(0);
            plain->Update();
        }
        // A page of rows, as Page Down scrolls it.
        wxRect row;
        plain->GetItemRect(plain->GetTopItem(), row);
        plain->ScrollList(0, plainPage * row.height);
        plain->Update();
    }
    int entries = 0;
};

Lists* g_lists = nullptr;

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Interleaved(benchmark::State& state) {
    Lists& l = *g_lists;
    l.SizeGrouped(state.range(1) != 0);
    l.FillGrouped(state.range(0) != 0);
    double groupedMs = 0, plainMs = 0;
    const auto groupedPaints0 = l.grouped.PaintCount();
    const long plainPaints0 = l.plain->paints;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        l.StepGrouped();
        auto t1 = std::chrono::steady_clock::now();
        l.StepPlain();
        auto t2 = std::chrono::steady_clock::now();
        groupedMs += Ms(t1 - t0);
        plainMs += Ms(t2 - t1);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["grouped_ms"] = groupedMs / n;
    state.counters["plain_ms"] = plainMs / n;
    state.counters["ratio"] = plainMs > 0 ? groupedMs / plainMs : 0;
    state.counters["grouped_paints"] = static_cast<double>(l.grouped.PaintCount() - groupedPaints0) / n;
    state.counters["plain_paints"] = static_cast<double>(l.plain->paints - plainPaints0) / n;
    state.counters["grouped_rows"] = l.grouped.GetLastVisible() - l.grouped.GetFirstVisible() + 1;
    state.counters["plain_rows"] = l.plainPage;
}

void GroupedAlone(benchmark::State& state) {
    Lists& l = *g_lists;
    l.SizeGrouped(state.range(1) != 0);
    l.FillGrouped(state.range(0) != 0);
    for (auto _ : state) l.StepGrouped();
}

// Shift+End from the first item selects all 100,000 (and repaints), Home
// clears them again (and repaints): the two steps that walk the table.
void GroupedSelectAllAndClear(benchmark::State& state) {
    Lists& l = *g_lists;
    l.SizeGrouped(false);
    l.FillGrouped(state.range(0) != 0);
    auto key = [&](sys::UINT vk, bool shift) {
        ui::SetKeyStateForTesting(ui::VK_SHIFT, shift);
        l.grouped.SendMessage(sys::WM_KEYDOWN, vk, 1);
        ui::ClearKeyStatesForTesting();
        ui::PumpPendingMessages();
        l.grouped.GetWx()->Update();
    };
    key(ui::VK_HOME, false);
    for (auto _ : state) {
        key(ui::VK_END, true);
        if (l.grouped.GetSelectedCount() != static_cast<size_t>(kItems)) state.SkipWithError("not everything selected");
        key(ui::VK_HOME, false);
    }
}

void PlainAlone(benchmark::State& state) {
    Lists& l = *g_lists;
    for (auto _ : state) l.StepPlain();
}

}  // namespace

// groups: 0 the rows of the plain list, 1 a header every 1,000 items;
// same_rows: 1 the grouped list shows as many rows per page as the plain one.
BENCHMARK(Interleaved)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"groups", "same_rows"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(GroupedAlone)->ArgsProduct({{0, 1}, {1, 0}})->ArgNames({"groups", "same_rows"})->Unit(benchmark::kMillisecond);
BENCHMARK(PlainAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(GroupedSelectAllAndClear)->Arg(0)->Arg(1)->ArgName("groups")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    setenv("GTK_THEME", "Adwaita", 0);
    setenv("NO_AT_BRIDGE", "1", 0);
    wxApp::SetInstance(new BenchApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "cannot start the toolkit (no display? run it under xvfb-run)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    delete wxLog::SetActiveTarget(new wxLogStderr);
    ui::InstallToolkitPump();
    {
        Lists lists;
        g_lists = &lists;
        benchmark::RunSpecifiedBenchmarks();
        g_lists = nullptr;
    }
    benchmark::Shutdown();
    ui::RemoveToolkitPump();
    wxEntryCleanup();
    return 0;
}

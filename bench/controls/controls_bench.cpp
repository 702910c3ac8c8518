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
// some 3,000 steps). The ratios come from repetitions of all benchmarks
// interleaved at random (bench/common/peer_ratio.h).
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/log.h>

#include <cstdio>
#include <memory>

#include "bench/common/bench_toolkit.h"
#include "bench/common/peer_ratio.h"
#include "controls/tests/sample_list.h"
#include "platform/ui/app.h"
#include "platform/ui/dpi.h"
#include "platform/ui/frame.h"
#include "platform/ui/messages.h"

namespace {

constexpr int kItems = 100000;
constexpr int kWidth = 620, kHeight = 640;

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

// One page down and its repaint per iteration; the rows per page and the
// paints per step as counters.
void GroupedPageScroll(benchmark::State& state) {
    Lists& l = *g_lists;
    l.SizeGrouped(state.range(1) != 0);
    l.FillGrouped(state.range(0) != 0);
    const auto paints = l.grouped.PaintCount();
    for (auto _ : state) l.StepGrouped();
    state.counters["rows"] = l.grouped.GetLastVisible() - l.grouped.GetFirstVisible() + 1;
    state.counters["paints"] = static_cast<double>(l.grouped.PaintCount() - paints) / static_cast<double>(state.iterations());
}

void PlainPageScroll(benchmark::State& state) {
    Lists& l = *g_lists;
    const long paints = l.plain->paints;
    for (auto _ : state) l.StepPlain();
    state.counters["rows"] = l.plainPage;
    state.counters["paints"] = static_cast<double>(l.plain->paints - paints) / static_cast<double>(state.iterations());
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

}  // namespace

// groups: 0 the rows of the plain list, 1 a header every 1,000 items;
// same_rows: 1 the grouped list shows as many rows per page as the plain one.
BENCHMARK(GroupedPageScroll)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"groups", "same_rows"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(PlainPageScroll)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(GroupedSelectAllAndClear)->Arg(0)->Arg(1)->ArgName("groups")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (!bench_toolkit::Start(argv[0])) return 1;
    int rc = 0;
    {
        Lists lists;
        g_lists = &lists;
        const char* same = "a page down and its repaint, the same texts, font and width, nothing selected";
        rc = bench_peer::Main(
            argc, argv,
            {{"GroupedPageScroll/groups:0/same_rows:1", "PlainPageScroll",
              std::string(same) + "; the same rows per page, no group headers"},
             {"GroupedPageScroll/groups:1/same_rows:1", "PlainPageScroll",
              std::string(same) + "; the same rows per page, a group header every 1,000 items"},
             {"GroupedPageScroll/groups:0/same_rows:0", "PlainPageScroll",
              std::string(same) + "; the same height (the grouped list's rows are higher: fewer per page)"},
             {"GroupedPageScroll/groups:1/same_rows:0", "PlainPageScroll",
              std::string(same) + "; the same height, a group header every 1,000 items"}});
        g_lists = nullptr;
    }
    bench_toolkit::Stop();
    return rc;
}

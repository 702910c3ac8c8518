// The settings dialog of a format's parameter block: one control per field
// (a slider, a choice or a check box), OK keeps the values and marks the
// block to be remembered.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <cstring>
#include <vector>

#include "platform/plugins/encoders/formats.h"

namespace aple {
namespace {

std::int32_t Get(const void* block, std::size_t offset) {
    std::int32_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(block) + offset, sizeof v);
    return v;
}

void Set(void* block, std::size_t offset, std::int32_t v) {
    std::memcpy(static_cast<std::uint8_t*>(block) + offset, &v, sizeof v);
}

}  // namespace

bool ShowParamsDialog(const FormatSpec& spec, void* params, void* owner) {
    wxDialog dialog(static_cast<wxWindow*>(owner), wxID_ANY, wxString::FromUTF8(spec.description) + " options");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, wxSize(12, 8));
    grid->AddGrowableCol(1);
    std::vector<wxWindow*> controls;
    for (const ParamField& f : spec.fields) {
        const std::int32_t value = Get(params, f.offset);
        wxWindow* control = nullptr;
        if (f.type == ParamField::Check) {
            grid->AddSpacer(0);
            auto* check = new wxCheckBox(&dialog, wxID_ANY, wxString::FromUTF8(f.label));
            check->SetValue(value != 0);
            control = check;
        } else {
            grid->Add(new wxStaticText(&dialog, wxID_ANY, wxString::FromUTF8(f.label) + ":"), 0,
                      wxALIGN_CENTER_VERTICAL);
            if (f.type == ParamField::Slider) {
                control = new wxSlider(&dialog, wxID_ANY, std::clamp(value, f.minimum, f.maximum), f.minimum,
                                       f.maximum, wxDefaultPosition, wxSize(240, -1), wxSL_HORIZONTAL | wxSL_LABELS);
            } else {
                auto* choice = new wxChoice(&dialog, wxID_ANY);
                for (const char* const* c = f.choices; c && *c; ++c) choice->Append(wxString::FromUTF8(*c));
                choice->SetSelection(std::clamp(value, 0, static_cast<int>(choice->GetCount()) - 1));
                control = choice;
            }
        }
        grid->Add(control, 1, wxEXPAND);
        controls.push_back(control);
    }
    sizer->Add(grid, 1, wxEXPAND | wxALL, 12);
    sizer->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    dialog.SetSizerAndFit(sizer);
    dialog.CentreOnParent();
    if (dialog.ShowModal() != wxID_OK) return false;
    for (std::size_t i = 0; i < spec.fields.size(); ++i) {
        const ParamField& f = spec.fields[i];
        std::int32_t v = 0;
        if (f.type == ParamField::Check) v = static_cast<wxCheckBox*>(controls[i])->GetValue() ? 1 : 0;
        else if (f.type == ParamField::Slider) v = static_cast<wxSlider*>(controls[i])->GetValue();
        else v = static_cast<wxChoice*>(controls[i])->GetSelection();
        Set(params, f.offset, v);
    }
    static_cast<apl::EncodeParamsHeader*>(params)->flags |= apl::kParamsRemember;
    return true;
}

}  // namespace aple

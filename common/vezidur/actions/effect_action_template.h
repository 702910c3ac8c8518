// The shape every effect action shares: it owns its filter's parameter
// object, writes the parameters as one child each (from a table of fields
// with the range a script may give), reads them back, and runs the filter.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "common/pimage/filters/convolution/convolution_presets.h"
#include "common/vezidur/actions/action_elements.h"
#include "common/vezidur/actions/filter_action.h"

namespace actions {

// One parameter element: its name, the field it fills and the values a
// script may hold (anything else refuses the element).
template <class P>
struct EffectField {
    enum Form { kInt, kColor, kReal, kMatrix, kFloat, kIntList, kUInt, kIntArray };
    std::string_view name;
    Form form;
    int P::*intField = nullptr;
    std::uint32_t P::*colorField = nullptr;
    double P::*realField = nullptr;
    ConvolutionKernel P::*matrixField = nullptr;
    double low = 0;
    double high = 0;
    float P::*floatField = nullptr;
    std::vector<int> P::*listField = nullptr;
    int entries = 0;

    static constexpr EffectField Int(std::string_view n, int P::*f, int lo, int hi) {
        return {n, kInt, f, nullptr, nullptr, nullptr, static_cast<double>(lo), static_cast<double>(hi)};
    }
    // A COLORREF: red in the low byte, the top byte 0.
    static constexpr EffectField Color(std::string_view n, std::uint32_t P::*f) {
        return {n, kColor, nullptr, f, nullptr, nullptr, 0.0, static_cast<double>(0xFFFFFF)};
    }
    static constexpr EffectField Real(std::string_view n, double P::*f, double lo, double hi) {
        return {n, kReal, nullptr, nullptr, f, nullptr, lo, hi};
    }
    static constexpr EffectField Matrix(std::string_view n, ConvolutionKernel P::*f) {
        return {n, kMatrix, nullptr, nullptr, nullptr, f, 0.0, 0.0};
    }
    // A square kernel of ints as an array element ("Size" and the non-zero
    // "Value"s); sides 1 to 7.
    static constexpr EffectField IntList(std::string_view n, std::vector<int> P::*f) {
        return {n, kIntList, nullptr, nullptr, nullptr, nullptr, 0.0, 0.0, nullptr, f};
    }
    // An int array of exactly `n` entries (the non-zero ones written), each
    // within lo .. hi.
    static constexpr EffectField IntArray(std::string_view name, std::vector<int> P::*f, int n, int lo, int hi) {
        return {name, kIntArray, nullptr, nullptr, nullptr, nullptr, static_cast<double>(lo), static_cast<double>(hi),
                nullptr, f, n};
    }
    // An int written and read as an unsigned number (a base prefix allowed).
    static constexpr EffectField UInt(std::string_view n, int P::*f, int lo, int hi) {
        return {n, kUInt, f, nullptr, nullptr, nullptr, static_cast<double>(lo), static_cast<double>(hi)};
    }
    // A single-precision value written through a double.
    static constexpr EffectField Float(std::string_view n, float P::*f, double lo, double hi) {
        return {n, kFloat, nullptr, nullptr, nullptr, nullptr, lo, hi, f};
    }
};

template <class P>
bool WriteEffectFields(qel::CXMLNode* e, std::span<const EffectField<P>> fields, const P& p) {
    using F = EffectField<P>;
    for (const F& f : fields) {
        switch (f.form) {
            case F::kInt: qel::CXMLNode::AddIntChild(e, f.name, p.*(f.intField)); break;
            case F::kColor: qel::CXMLNode::AddUIntChild(e, f.name, p.*(f.colorField)); break;
            case F::kUInt:
                qel::CXMLNode::AddUIntChild(e, f.name, static_cast<std::uint32_t>(p.*(f.intField)));
                break;
            case F::kReal: qel::CXMLNode::AddDoubleChild(e, f.name, p.*(f.realField)); break;
            case F::kFloat: qel::CXMLNode::AddDoubleChild(e, f.name, p.*(f.floatField)); break;
            case F::kIntList:
            case F::kIntArray:
                if (!qel::CXMLNode::AddIntArrayChild(e, f.name, p.*(f.listField))) return false;
                break;
            case F::kMatrix:
                if (!AddConvolutionMatrixChild(e, f.name, p.*(f.matrixField))) return false;
                break;
        }
    }
    return true;
}

// Reads every field into `p`; false at the first one missing or out of range.
template <class P>
bool ReadEffectFields(const qel::CXMLNode* e, std::span<const EffectField<P>> fields, P& p) {
    using F = EffectField<P>;
    for (const F& f : fields) {
        switch (f.form) {
            case F::kInt: {
                std::int32_t v = 0;
                if (!qel::CXMLNode::GetIntChild(e, f.name, v) || v < f.low || v > f.high) return false;
                p.*(f.intField) = v;
                break;
            }
            case F::kColor: {
                std::uint32_t v = 0;
                if (!qel::CXMLNode::GetUIntChild(e, f.name, v) || v > f.high) return false;
                p.*(f.colorField) = v;
                break;
            }
            case F::kUInt: {
                std::uint32_t v = 0;
                if (!qel::CXMLNode::GetUIntChild(e, f.name, v) || v < f.low || v > f.high) return false;
                p.*(f.intField) = static_cast<int>(v);
                break;
            }
            case F::kReal: {
                double v = 0;
                if (!qel::CXMLNode::GetDoubleChild(e, f.name, v) || !(v >= f.low && v <= f.high)) return false;
                p.*(f.realField) = v;
                break;
            }
            case F::kFloat: {
                float v = 0;
                if (!qel::CXMLNode::GetFloatChild(e, f.name, v) || !(v >= f.low && v <= f.high)) return false;
                p.*(f.floatField) = v;
                break;
            }
            case F::kIntList: {
                std::vector<int> v;
                if (!qel::CXMLNode::GetIntArrayChild(e, f.name, v, kMaxKernelSize * kMaxKernelSize)) return false;
                int side = 1;
                while (side * side < static_cast<int>(v.size())) ++side;
                if (v.empty() || side * side != static_cast<int>(v.size())) return false;
                p.*(f.listField) = std::move(v);
                break;
            }
            case F::kIntArray: {
                std::vector<int> v;
                if (!qel::CXMLNode::GetIntArrayChild(e, f.name, v, f.entries) ||
                    v.size() != static_cast<std::size_t>(f.entries))
                    return false;
                for (int x : v)
                    if (x < f.low || x > f.high) return false;
                p.*(f.listField) = std::move(v);
                break;
            }
            case F::kMatrix:
                if (!GetConvolutionMatrixChild(e, f.name, p.*(f.matrixField))) return false;
                break;
        }
    }
    return true;
}

// Derived gives kScriptName, kActionId and Fields(); it may give
// kMajorVersion (the version written, 1 otherwise), kAlphaPolicy (2: the source's alpha goes through the filter too) and hide
// Run to set up the run (a computed or scaled parameter).
template <class Derived, class P, class Filter>
class CParamEffectAction : public CEffectAction {
public:
    using Params = P;
    using FilterType = Filter;

    CParamEffectAction() : CEffectAction(MajorVersion(), 0, UsesSelectionFlag()), m_params(std::make_shared<P>()) {
        Hook(*m_params);
    }
    // Takes a copy of parameters of its own class; others (or none) give the
    // effect's defaults.
    // The parameter object reports progress to this action: no copies.
    CParamEffectAction(const CParamEffectAction&) = delete;
    explicit CParamEffectAction(const CFilterParams* params)
        : CEffectAction(MajorVersion(), 0, UsesSelectionFlag()) {
        const P* own = dynamic_cast<const P*>(params);
        m_params = own ? std::make_shared<P>(*own) : std::make_shared<P>();
        Hook(*m_params);
    }

    std::string_view GetScriptName() const override { return Derived::kScriptName; }
    int GetActionId() const override { return Derived::kActionId; }
    const P& GetParams() const { return *m_params; }

    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override {
        qel::CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
        if (!e) return false;
        if (!WriteEffectFields<P>(e, Derived::Fields(), *m_params)) return false;
        return CFilterAction::WriteParams(e, stepIndex, store);
    }

    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override {
        if (!ReadFrame(element, 1, stepIndex)) return false;
        P read = *m_params;
        const bool own = ReadEffectFields<P>(element, Derived::Fields(), read);
        if (own) *m_params = read;
        if (own && CFilterAction::ReadParams(element, stepIndex, reader)) return true;
        // The common fields (the progress hook among them) go back to their
        // defaults, as a failed read leaves every effect.
        m_params->Init();
        return false;
    }

    CDIBPtr RunEffectFilter(CDIBPtr source, const std::shared_ptr<CSelectionMaskCache>&,
                            const std::shared_ptr<StepImageScaling>& context) override {
        if (!m_params) return source;
        Filter filter;
        if constexpr (requires { Derived::kAlphaPolicy; }) filter.SetAlphaPolicy(Derived::kAlphaPolicy);
        return static_cast<Derived*>(this)->Run(filter, source, context);
    }

    // The default run: the filter with the action's own parameters.
    CDIBPtr Run(Filter& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>&) {
        return filter.Apply(source, *m_params);
    }

protected:
    P& MutableParams() { return *m_params; }

private:
    // The version the class writes: 1 unless Derived gives kMajorVersion.
    static constexpr int MajorVersion() {
        if constexpr (requires { Derived::kMajorVersion; }) {
            return Derived::kMajorVersion;
        } else {
            return 1;
        }
    }
    // 1 unless Derived gives kUsesSelection.
    static constexpr int UsesSelectionFlag() {
        if constexpr (requires { Derived::kUsesSelection; }) {
            return Derived::kUsesSelection;
        } else {
            return 1;
        }
    }
    void Hook(P& p) {
        p.ProgressCallback = &CFilterAction::FilterProgressProc;
        p.ProgressUserData = static_cast<CFilterAction*>(this);
    }

    std::shared_ptr<P> m_params;
};

}  // namespace actions

// An effect action whose run is the filter with the action's parameters.
#define TOLVEX_EFFECT_ACTION(Class, P, Filter, Name, Id)                                             \
    class Class : public actions::CParamEffectAction<Class, P, Filter> {                            \
    public:                                                                                          \
        static constexpr std::string_view kScriptName = Name;                                        \
        static constexpr int kActionId = Id;                                                         \
        using CParamEffectAction::CParamEffectAction;                                                \
        static std::span<const actions::EffectField<P>> Fields();                                    \
    }

// CD2DEffectRunner: one effect of the graphics layer run over one picture
// off-screen, the outcome read back as a picture. A filter that is nothing
// but one custom effect (dehaze, skin tune) owns a runner, made on its first
// run and kept with its effect, so that the context, the uploaded input and
// the effect are made once per filter object. The runner knows no effect:
// its owner creates it, sets its properties and hands it over.
#pragma once

#include <memory>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/filters/framework/image_filter.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "platform/system/eventlog.h"

class CD2DEffectRunner {
public:
    // Makes an off-screen context through the process-wide manager; with
    // need16Bit, on the software device when the hardware one has no 16-bit
    // buffers. Without a manager the runner has no context and every later
    // call fails.
    explicit CD2DEffectRunner(bool need16Bit);
    ~CD2DEffectRunner();
    CD2DEffectRunner(const CD2DEffectRunner&) = delete;
    CD2DEffectRunner& operator=(const CD2DEffectRunner&) = delete;

    // Uploads the picture as the effect's input (replacing the last one);
    // false when it could not be uploaded.
    bool SetInputImage(const CDIBPtr& image);
    gfx::EffectPtr GetEffect() const { return m_effect; }
    void SetEffect(gfx::EffectPtr effect) { m_effect = std::move(effect); }
    // Draws the effect over the input on a blank target of the input's size
    // (16 bits a channel when the input had them, else 8-bit BGRA) and reads
    // it back; empty without an input or an effect, or when a step fails.
    CDIBPtr Render();

    const pgpu::Direct2DContextPtr& GetContext() const { return m_context; }
    bool HasContext() const { return m_context != nullptr; }

private:
    pgpu::Direct2DContextPtr m_context;
    gfx::DeviceContextPtr m_deviceContext;
    gfx::BitmapPtr m_input;
    int m_width = 0;
    int m_height = 0;
    int m_sixteenBit = 0;
    gfx::EffectPtr m_effect;
};

// The runner a GPU filter keeps: made on the first run for the source's
// depth; the effect made on first use through `make` (register and create),
// then kept. Answers the runner with the source uploaded and an effect in
// place, or null (with the reason on the debug output).
template <class MakeEffect>
CD2DEffectRunner* PrepareEffectRunner(std::unique_ptr<CD2DEffectRunner>& runner, const CDIBPtr& source,
                                      MakeEffect&& make) {
    if (!runner) runner = std::make_unique<CD2DEffectRunner>(source->Is16BitPerChannel());
    if (!runner->SetInputImage(source)) return nullptr;
    if (!runner->GetEffect()) {
        gfx::EffectPtr effect = make(*runner->GetContext());
        if (!effect) return nullptr;
        runner->SetEffect(std::move(effect));
    }
    return runner.get();
}

// Registers effect class E on the context's factory and creates it on the
// context; null on failure, with "<what> effect registration failed!" or
// "<what> effect creation failed!" on the debug output.
template <class E>
gfx::EffectPtr CreateRegisteredEffect(const pgpu::CDirect2DContextWrapper& context, const char* what) {
    gfx::FactoryPtr factory = context.GetFactory();
    if (!factory || E::Register(factory.get()) != gfx::S_OK) {
        sys::DebugOut("%s effect registration failed!", what);
        return nullptr;
    }
    gfx::DeviceContextPtr dc = context.GetDeviceContext();
    gfx::EffectPtr effect = dc ? dc->CreateEffect(E::kClsid) : nullptr;
    if (!effect) sys::DebugOut("%s effect creation failed!", what);
    return effect;
}

// A filter that is one effect of the graphics layer, run by the runner it
// keeps (made on its first run for the source's depth, kept with its effect
// for later runs): 64-bit and 32-bit pictures, alpha kept. No processor
// route: without a drawing context the result is empty.
class CSingleEffectFilter : public CImageFilter {
public:
    CSingleEffectFilter() { m_formats = {kDIB_RGBA64, kDIB_BGRA32}; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
    const CD2DEffectRunner* GetRunner() const { return m_runner.get(); }

protected:
    // The runner with `source` uploaded and the effect E in place (made and
    // registered on first use; `what` names it in the debug output), or null.
    template <class E>
    CD2DEffectRunner* PrepareRunner(const CDIBPtr& source, const char* what) {
        return PrepareEffectRunner(m_runner, source, [what](const pgpu::CDirect2DContextWrapper& c) {
            return CreateRegisteredEffect<E>(c, what);
        });
    }

private:
    std::unique_ptr<CD2DEffectRunner> m_runner;
};

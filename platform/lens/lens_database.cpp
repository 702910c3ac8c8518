#include "platform/lens/lens_database.h"

#include <lensfun.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "platform/system/eventlog.h"

namespace lens {

namespace {

std::string Text(const lfMLstr s) {
    const char* t = s ? lf_mlstr_get(s) : nullptr;
    return t ? t : std::string();
}

class LensfunDatabase : public LensDatabase {
public:
    explicit LensfunDatabase(lfDatabase* db) : m_db(db) {}
    ~LensfunDatabase() override { lf_db_destroy(m_db); }

    void GetCameraMakers(std::map<std::string, std::string>& out) const override {
        out.clear();
        if (const lfCamera* const* cameras = m_db->GetCameras())
            for (; *cameras; ++cameras) out.emplace(Text((*cameras)->Maker), (*cameras)->Maker);
    }

    void GetCameraModels(std::map<std::string, std::string>& out, const std::string& maker) const override {
        out.clear();
        const lfCamera** cameras = m_db->FindCamerasExt(maker.c_str(), nullptr);
        if (!cameras) return;
        for (const lfCamera** c = cameras; *c; ++c) out.emplace(Text((*c)->Model), (*c)->Model);
        lf_free(cameras);
    }

    void GetLenses(std::map<std::string, std::string>& out, const std::string& maker,
                   const std::string& model) const override {
        out.clear();
        const lfCamera* camera = FindCamera(maker, model);
        if (!camera) return;
        const lfLens** lenses = m_db->FindLenses(camera, nullptr, nullptr);
        if (!lenses) return;
        for (const lfLens** l = lenses; *l; ++l) out.emplace(Text((*l)->Model), (*l)->Model);
        lf_free(lenses);
    }

    bool FindCalibration(LensCalibration& out, const std::string& maker, const std::string& model,
                         const std::string& lensModel, float focal, int height, int width) const override {
        out = LensCalibration();
        const lfCamera* camera = FindCamera(maker, model);
        if (!camera) return false;
        const lfLens** lenses = m_db->FindLenses(camera, nullptr, lensModel.c_str());
        if (!lenses || !*lenses) {
            if (lenses) lf_free(lenses);
            return false;
        }
        const lfLens* lens = lenses[0];
        lfLensCalibDistortion distortion{};
        if (lens->InterpolateDistortion(focal, distortion)) {
            out.distortionModel = static_cast<int>(distortion.Model);
            for (int i = 0; i < 3; ++i) out.distortionTerms[static_cast<std::size_t>(i)] = distortion.Terms[i];
        }
        lfLensCalibTCA tca{};
        if (lens->InterpolateTCA(focal, tca)) {
            out.colourModel = static_cast<int>(tca.Model);
            for (int i = 0; i < 6; ++i) out.colourTerms[static_cast<std::size_t>(i)] = tca.Terms[i];
        }
        if (width > 0 && height > 0) {
            lfModifier modifier(lens, camera->CropFactor, width, height);
            modifier.Initialize(lens, LF_PF_U8, focal, lens->MinAperture > 0 ? lens->MinAperture : 4.0f, 1000.0f, 1.0f,
                                lens->Type, LF_MODIFY_DISTORTION | LF_MODIFY_TCA, false);
            const float scale = modifier.GetAutoScale(false);
            if (scale > 0) out.scale = scale;
        }
        lf_free(lenses);
        return true;
    }

private:
    const lfCamera* FindCamera(const std::string& maker, const std::string& model) const {
        const lfCamera** cameras = m_db->FindCamerasExt(maker.c_str(), model.c_str());
        if (!cameras) return nullptr;
        const lfCamera* first = cameras[0];
        lf_free(cameras);
        return first;
    }

    lfDatabase* m_db;
};

std::mutex g_mutex;
std::unique_ptr<LensDatabase> g_database;

}  // namespace

LensDatabase* RetrieveLensDatabase() {
    std::lock_guard lock(g_mutex);
    if (!g_database) {
        lfDatabase* db = lf_db_new();
        if (!db) return nullptr;
        if (lf_db_load(db) != LF_NO_ERROR) {
            sys::DebugOut("lens: the lens database did not load\n");
            lf_db_destroy(db);
            return nullptr;
        }
        g_database = std::make_unique<LensfunDatabase>(db);
    }
    return g_database.get();
}

void ReleaseLensDatabase() {
    std::lock_guard lock(g_mutex);
    g_database.reset();
}

}  // namespace lens

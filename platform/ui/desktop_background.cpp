#include "platform/ui/desktop_background.h"

#include <gio/gio.h>

#include <memory>
#include <mutex>

namespace ui {
namespace {

constexpr const char* kSchema = "org.gnome.desktop.background";

std::mutex g_lock;
std::string g_schemaForTesting;

struct SettingsDeleter {
    void operator()(GSettings* s) const { g_object_unref(s); }
};
using SettingsPtr = std::unique_ptr<GSettings, SettingsDeleter>;

struct SchemaDeleter {
    void operator()(GSettingsSchema* s) const { g_settings_schema_unref(s); }
};
using SchemaPtr = std::unique_ptr<GSettingsSchema, SchemaDeleter>;

SchemaPtr LookUpSchema() {
    std::string id;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        id = g_schemaForTesting.empty() ? kSchema : g_schemaForTesting;
    }
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return nullptr;
    return SchemaPtr(g_settings_schema_source_lookup(source, id.c_str(), TRUE));
}

std::string TakeString(gchar* s) {
    std::string out = s ? s : "";
    g_free(s);
    return out;
}

}  // namespace

bool HasDesktopBackgroundSettings() { return LookUpSchema() != nullptr; }

bool ReadDesktopBackground(DesktopBackground* out) {
    SchemaPtr schema = LookUpSchema();
    if (!schema || !out) return false;
    SettingsPtr settings(g_settings_new_full(schema.get(), nullptr, nullptr));
    const std::string uri = TakeString(g_settings_get_string(settings.get(), "picture-uri"));
    out->path = uri.empty() ? std::string() : TakeString(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
    out->placement = TakeString(g_settings_get_string(settings.get(), "picture-options"));
    return true;
}

bool ApplyDesktopBackground(const DesktopBackground& background) {
    SchemaPtr schema = LookUpSchema();
    if (!schema) return false;
    SettingsPtr settings(g_settings_new_full(schema.get(), nullptr, nullptr));
    std::string uri;
    if (!background.path.empty()) {
        uri = TakeString(g_filename_to_uri(background.path.c_str(), nullptr, nullptr));
        if (uri.empty()) return false;
    }
    const std::string placement = background.path.empty() ? "none" : background.placement;
    // A placement the desktop does not know changes nothing.
    GSettingsSchemaKey* key = g_settings_schema_get_key(schema.get(), "picture-options");
    GVariant* value = g_variant_ref_sink(g_variant_new_string(placement.c_str()));
    const bool known = g_settings_schema_key_range_check(key, value);
    g_variant_unref(value);
    g_settings_schema_key_unref(key);
    if (!known || !g_settings_set_string(settings.get(), "picture-options", placement.c_str())) return false;
    g_settings_set_string(settings.get(), "picture-uri", uri.c_str());
    if (g_settings_schema_has_key(schema.get(), "picture-uri-dark"))
        g_settings_set_string(settings.get(), "picture-uri-dark", uri.c_str());
    g_settings_sync();
    return true;
}

void SetDesktopBackgroundSchemaForTesting(const char* schemaId) {
    std::lock_guard<std::mutex> lk(g_lock);
    g_schemaForTesting = schemaId ? schemaId : "";
}

}  // namespace ui

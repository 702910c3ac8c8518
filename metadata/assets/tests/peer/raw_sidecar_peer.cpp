// What the program writes into a raw file's sidecar, read back by exiftool:
// the sidecar carries the raw file's name without its extension, and its
// rating and caption are the program's own XMP properties.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "catalog/datamanager/tests/data_manager_fixture.h"
#include "metadata/assets/metadata_handler.h"
#include "metadata/assets/metadata_writers.h"

namespace cat::test {
namespace {

Json::Value exiftool(const std::string& file) {
    const std::string cmd = "exiftool -j -G1 '" + file + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(cmd.c_str(), "r"), ::pclose);
    std::string out;
    char buf[4096];
    std::size_t n = 0;
    while (pipe && (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0) out.append(buf, n);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(out.data(), out.data() + out.size(), &root, &errors) || !root.isArray() || root.empty())
        return Json::Value();
    return root[0];
}

class RawSidecarPeer : public DataManagerTest {};

TEST_F(RawSidecarPeer, ExiftoolReadsTheRatingBesideTheRawFile) {
    RegisterMetadataHandler();
    ASSERT_EQ(1, Make().ConnectCatalog());
    auto* h = dynamic_cast<CMetadataHandler*>(dm->GetMetadataHandler());
    ASSERT_NE(nullptr, h);
    const std::string raw = dir.file("IMG_1.DNG");
    std::ofstream(raw, std::ios::binary) << "raw bytes";
    const int tags[] = {21, 19};
    const MetadataValue values[] = {MetadataValue(h->GetTagInfo(21), 5),
                                    MetadataValue(h->GetTagInfo(19), std::string_view("Quay"))};
    int code = -1;
    ASSERT_EQ(1, WriteQelMetadataToFile(raw, tags, values, 2, h, true, false, &code, false));
    ASSERT_FALSE(std::filesystem::exists(raw + ".xmp"));
    const Json::Value j = exiftool(dir.file("IMG_1.xmp"));
    ASSERT_TRUE(j.isObject()) << "exiftool read nothing";
    std::string rating, caption;
    for (const std::string& name : j.getMemberNames()) {
        if (name.find(":Rating") != std::string::npos && name.rfind("XMP", 0) == 0) rating = j[name].asString();
        if (name.find(":Caption") != std::string::npos && name.rfind("XMP", 0) == 0) caption = j[name].asString();
    }
    EXPECT_EQ("5", rating) << j.toStyledString();
    EXPECT_EQ("Quay", caption) << j.toStyledString();
}

}  // namespace
}  // namespace cat::test

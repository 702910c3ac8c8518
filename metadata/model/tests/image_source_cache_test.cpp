// The image-source cache: one read per unchanged file, a fresh read when
// the file or its sidecar changed, and safe use from many threads.
#include "metadata/model/image_source_cache.h"
#include "metadata/model/metadata_file.h"
#include "metadata/model/tests/fixtures.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

void WriteCamera(const std::filesystem::path& file, const char* make) {
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = make;
    mdtest::MakeJpeg(file, exif);
}

std::string MakeOf(CMetadataList* list) {
    auto exif = GetExifItemList(list);
    return exif ? exif->GetMake() : std::string();
}

TEST(ImageSourceCache, KeepsAListUntilItsFileChanges) {
    mdtest::TempDir dir;
    const auto file = dir / "a.jpg";
    WriteCamera(file, "Canon");
    CImageSourceCache cache;
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_GE(cache.GetBucketCount(), 8u);
    EXPECT_EQ(cache.GetMaxLoadFactor(), 1.0f);

    MetadataListPtr first(cache.GetMetadata(file));
    MetadataListPtr second(cache.GetMetadata(dir.path() / "." / "a.jpg"));  // same file, other spelling
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(MakeOf(first.get()), "Canon");
    EXPECT_EQ(cache.GetCount(), 1u);

    // The file rewritten: read again.
    WriteCamera(file, "NIKON CORPORATION");
    MetadataListPtr third(cache.GetMetadata(file));
    EXPECT_NE(third.get(), first.get());
    EXPECT_EQ(MakeOf(third.get()), "NIKON CORPORATION");
    EXPECT_EQ(MakeOf(first.get()), "Canon");  // a caller's reference outlives its entry

    // A sidecar appearing: read again.
    mdtest::WriteFile(GetSidecarPath(file), "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
    MetadataListPtr fourth(cache.GetMetadata(file));
    EXPECT_NE(fourth.get(), third.get());

    EXPECT_TRUE(cache.Invalidate(file));
    EXPECT_FALSE(cache.Invalidate(file));
    MetadataListPtr fifth(cache.GetMetadata(file));
    EXPECT_NE(fifth.get(), fourth.get());

    // A file that is gone: an empty list, and nothing kept.
    std::filesystem::remove(file);
    MetadataListPtr gone(cache.GetMetadata(file));
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->GetCount(), 0);
    EXPECT_EQ(cache.GetCount(), 0u);
    cache.Clear();
}

TEST(ImageSourceCache, ManyThreadsManyFiles) {
    mdtest::TempDir dir;
    const char* makes[] = {"Canon", "NIKON", "SONY", "PENTAX", "FUJIFILM"};
    for (int i = 0; i < 5; ++i) WriteCamera(dir / (std::to_string(i) + ".jpg"), makes[i]);
    CImageSourceCache cache;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int n = 0; n < 40; ++n) {
                int i = (t + n) % 5;
                MetadataListPtr list(cache.GetMetadata(dir / (std::to_string(i) + ".jpg")));
                if (MakeOf(list.get()) != makes[i]) ++wrong;
                if (n % 13 == 0) cache.Invalidate(dir / (std::to_string(i) + ".jpg"));
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(cache.GetCount(), 5u);
}

}  // namespace

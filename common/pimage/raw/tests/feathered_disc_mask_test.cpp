// Feathered disc masks and their one-entry cache.
#include "common/pimage/raw/feathered_disc_mask.h"

#include <gtest/gtest.h>

#include "common/pimage/filters/tests/test_images.h"

namespace {

TEST(FeatheredDiscMask, DiscFeatherAndCache) {
    CreateDIBFactory();
    FeatheredDiscMaskCache cache;
    const CDIBPtr disc = cache.GetMask(10, 0, 8);
    ASSERT_FALSE(disc.IsEmpty());
    EXPECT_EQ(disc->GetWidth(), 10);
    EXPECT_EQ(ft::Get(disc, 0, 5), 0u);    // distance 5 is not below radius 5
    EXPECT_EQ(ft::Get(disc, 1, 5), 255u);
    EXPECT_EQ(ft::Get(disc, 5, 5), 255u);
    EXPECT_EQ(cache.GetMask(10, 0, 8).Get(), disc.Get());  // from the cache

    const CDIBPtr deep = cache.GetMask(10, 0, 16);  // another depth: a new mask
    ASSERT_FALSE(deep.IsEmpty());
    EXPECT_NE(deep.Get(), disc.Get());
    EXPECT_EQ(ft::Get(deep, 5, 5), 65535u);
    EXPECT_EQ(cache.GetMask(10, 0, 16).Get(), deep.Get());

    const CDIBPtr soft = cache.GetMask(10, 4, 8);
    ASSERT_FALSE(soft.IsEmpty());
    EXPECT_EQ(soft->GetWidth(), 18);
    const unsigned centre = ft::Get(soft, 9, 9), edge = ft::Get(soft, 4, 9), outside = ft::Get(soft, 0, 9);
    EXPECT_GT(centre, edge);
    EXPECT_GT(edge, outside);
    EXPECT_GT(edge, 0u);
    EXPECT_LT(edge, 255u);

    const CDIBPtr empty = FeatheredDiscMaskCache().GetMask(0, 3, 8);
    ASSERT_FALSE(empty.IsEmpty());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(ft::Get(empty, x, y), 0u);
}

}  // namespace

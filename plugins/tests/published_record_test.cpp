// The rule the plug-in kinds publish their descriptions by: a record readers
// may hold is never freed before its owner goes, and alike descriptions keep
// one record.
#include <gtest/gtest.h>

#include "plugins/published_record.h"

namespace {

struct Record {
    int value;
};

int g_freed = 0;
void FreeRecord(Record* r) {
    if (!r) return;
    ++g_freed;
    delete r;
}
bool SameRecord(const Record& a, const Record& b) { return a.value == b.value; }

TEST(PublishedRecordTest, RecordsReadersHoldLiveUntilTheOwnerGoes) {
    g_freed = 0;
    {
        PublishedRecord<Record> published(FreeRecord, SameRecord);
        auto* first = new Record{1};
        published.Publish(first);
        const Record* held = published.Get();  // a reader's pointer
        ASSERT_EQ(held, first);

        // Alike: the fresh copy goes at once, the held record stays.
        published.Publish(new Record{1});
        EXPECT_EQ(published.Get(), first);
        EXPECT_EQ(g_freed, 1);

        // Dropped, then described alike again: the dropped record comes back.
        published.Retire();
        EXPECT_EQ(published.Get(), nullptr);
        EXPECT_EQ(held->value, 1);  // still readable
        published.Publish(new Record{1});
        EXPECT_EQ(published.Get(), first);
        EXPECT_EQ(published.RetiredCount(), 0u);
        EXPECT_EQ(g_freed, 2);

        // Replaced by a different description: the old one waits, readable.
        published.Publish(new Record{2});
        EXPECT_EQ(published.Get()->value, 2);
        EXPECT_EQ(held->value, 1);
        EXPECT_EQ(published.RetiredCount(), 1u);
        EXPECT_EQ(g_freed, 2);

        // A failed load publishes nothing: readers see no record.
        published.Publish(nullptr);
        EXPECT_EQ(published.Get(), nullptr);
        EXPECT_EQ(published.RetiredCount(), 2u);
    }
    EXPECT_EQ(g_freed, 4);  // every record once, with the owner
}

}  // namespace

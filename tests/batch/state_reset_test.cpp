/*
 * Checks the starting values of the shared batch state, the yes-or-no questions asked about the
 * items as a whole, and how BatchItems finds an item while rows move. The list is global, so the
 * tests rely on the BatchTest fixture for a fresh start, and initialiseModuleState gives the same
 * again between table cases.
 */
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/batch_state.h"
#include "batch/remembered_settings.h"
#include "batch/state_reset.h"

#include "batch_fixture.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {
class ModuleState : public BatchTest {};
} // namespace

TEST_F(ModuleState, FirstValues)
{
    EXPECT_TRUE(BatchItems.isEmpty());
    // No row is selected at first; -1 lies outside the valid indexes, so it cannot be mistaken for
    // row 0.
    EXPECT_EQ(batchListView().SelectedBatchIndex, -1);
    EXPECT_EQ(batchListView().BatchRowHeight, 180);
    EXPECT_EQ(rememberedSettings().SettingsHolder, nullptr);
}

TEST_F(ModuleState, BatchPredicates)
{
    struct Case {
        std::vector<std::pair<qint64, bool>> items;
        bool queued, converting, convertingOrQueued;
    };
    // The queued answer goes by status, the converting answer by the IsConverting flag: an item
    // with StatusEncoding and the flag off counts as neither, while an idle one with the flag on
    // counts as converting.
    const Case cases[] = {
        {{}, false, false, false},
        {{{StatusQueued, false}}, true, false, true},
        {{{StatusStopRequested, false}}, false, false, false},
        {{{StatusEncoding, false}, {StatusStopRequested, false}}, false, false, false},
        {{{StatusIdle, false}, {StatusEncoding, true}}, false, true, true},
        {{{StatusIdle, true}, {StatusQueued, false}}, true, true, true},
    };
    for (const Case& c : cases) {
        // Drops the items of the case before, whose states would otherwise still count.
        initialiseModuleState();
        for (const auto& [status, converting] : c.items) {
            auto item = makeItem();
            item->status = status;
            item->IsConverting = converting;
            BatchItems.append(item);
        }
        SCOPED_TRACE(testing::Message() << "items " << c.items.size());
        EXPECT_EQ(AnyItemQueued(), c.queued);
        EXPECT_EQ(AnyItemConverting(), c.converting);
        EXPECT_EQ(AnyItemConvertingOrQueued(), c.convertingOrQueued);
    }
}

TEST_F(ModuleState, BatchListHandles)
{
    auto a = makeItem();
    auto b = makeItem();
    auto c = makeItem();
    BatchItems.append(a);
    BatchItems.append(b);
    BatchItems.append(c);
    EXPECT_EQ(BatchItems.lastIndex(), 2);
    EXPECT_THROW(BatchItems.at(3), OutOfBoundsException);
    EXPECT_THROW(BatchItems.at(-1), OutOfBoundsException);
    EXPECT_THROW(BatchItems.append(nullptr), NilObjectException);

    // A handle finds its item wherever rows move; a removed item is gone.
    BatchItems.move(2, 0);
    // The order a, b, c has become c, a, b; once a is removed, b moves up from 2 to 1.
    EXPECT_EQ(BatchItems.indexOf(c), 0);
    EXPECT_EQ(BatchItems.indexOf(a), 1);
    BatchItems.removeAt(BatchItems.indexOf(a));
    EXPECT_EQ(BatchItems.indexOf(a), -1);
    EXPECT_EQ(BatchItems.indexOf(b), 1);
    a->status = StatusEncoding; // a job holding the handle writes harmlessly
    EXPECT_FALSE(AnyItemQueued());
}

// Allocation failures of the list store: the N-th allocation made to fail,
// and the blocks that the store takes and gives back counted, through the
// allocation seam that replaces operator new for the whole test program.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "lls/lls.h"
#include "lls/lls_internal.h"
#include "lls/lls_test_util.h"
#include "testing/failing_allocations.h"

namespace skyl::lls {
namespace {

// The store allocates with new (std::nothrow) alone: only those are counted.
class FailAllocation : public testing::ScopedAllocationFailure {
 public:
  // The count starts at construction, so nth 1 is the store's next allocation. Ordinary new, as
  // used by strings or std::function, does not shift it.
  explicit FailAllocation(int nth) : ScopedAllocationFailure({.Nth = nth, .NothrowOnly = true}) {}
  // Whether the failing allocation was reached.
  static bool Reached() { return testing::AllocationFailureReached(); }
};

// One way for the creation of a table or list to run out of memory. setup and check run with
// allocation working; only action runs under the failure, and it must return -1.
struct TableFailureCase {
  const char* name;
  std::function<void()> setup;
  int nth;  // which allocation of the creation fails
  std::function<int()> action;
  // table_before is the table's address after setup, null when setup made none. It is only
  // compared, since growth may have deleted that table.
  std::function<void(const ListSlot* table_before)> check;
};

// Besides the state left behind, the cases repeat the failed call to show that the store is still
// usable.
TEST_F(LlsTest, TableAllocationFailuresLeaveTheTableAsItWas) {
  if (!testing::kAllocationsCanFail) GTEST_SKIP() << "allocations cannot be made to fail here";
  auto nothing = [] {};
  // nth follows the order of allocation in CreateList: first a table, if there is none or no slot
  // is free, then the head node. So 1 fails the table and 2 the head node, but with a free slot 1
  // is already the head node.
  const TableFailureCase cases[] = {
      {"table in InitListTable", nothing, 1, [] { return InitListTable(3); },
       [](const ListSlot*) {
         EXPECT_EQ(ListTableForTesting(), nullptr);
         EXPECT_EQ(ListCountForTesting(), 0u);
         EXPECT_EQ(VerifyList(0), 14);
         EXPECT_EQ(InitListTable(3), 0);  // a later call tries again
         EXPECT_EQ(ListCountForTesting(), 3u);
       }},
      {"table in the first CreateList", nothing, 1, [] { return CreateList(8); },
       [](const ListSlot*) {
         EXPECT_EQ(ListTableForTesting(), nullptr);
         EXPECT_EQ(ListCountForTesting(), 0u);
         EXPECT_EQ(CreateList(8), 0);
         EXPECT_EQ(ListCountForTesting(), 1u);
       }},
      {"head node in the first CreateList", nothing, 2, [] { return CreateList(8); },
       [](const ListSlot*) {
         // The one-slot table made by the first allocation stays, its slot free, so the retry
         // takes slot 0 without growing.
         EXPECT_NE(ListTableForTesting(), nullptr);
         EXPECT_EQ(ListCountForTesting(), 1u);
         EXPECT_EQ(VerifyList(0), 12);
         EXPECT_EQ(CreateList(8), 0);
         EXPECT_EQ(ListCountForTesting(), 1u);
       }},
      {"grown table",
       [] {
         MakeList({1, 2}, 1);
       },
       1, [] { return CreateList(4); },
       [](const ListSlot* before) {
         // The larger table is allocated before the old one is copied and deleted, so on failure
         // the address and list 0 stay the same.
         EXPECT_EQ(ListTableForTesting(), before);
         EXPECT_EQ(ListCountForTesting(), 1u);
         EXPECT_EQ(StateOf(0), (State{{1, 2}, 1}));
         EXPECT_EQ(CreateList(4), 1);
       }},
      {"head node after growth",
       [] {
         MakeList({1, 2}, 1);
       },
       2, [] { return CreateList(4); },
       [](const ListSlot* before) {
         // The table keeps the slot added for this creation, free.
         EXPECT_NE(ListTableForTesting(), before);
         // ListCount has already gone from 1 to 2 when the head node fails. The retry finds slot 1
         // free and leaves the count at 2.
         EXPECT_EQ(ListCountForTesting(), 2u);
         EXPECT_EQ(VerifyList(1), 12);
         EXPECT_EQ(StateOf(0), (State{{1, 2}, 1}));
         EXPECT_EQ(CreateList(4), 1);
         EXPECT_EQ(ListCountForTesting(), 2u);
       }},
      {"head node in a reused slot",
       [] {
         // With two slots, the list made next takes slot 0 and slot 1 stays free, so CreateList
         // allocates no table.
         InitListTable(2);
         MakeList({1}, 0);
       },
       1, [] { return CreateList(4); },
       [](const ListSlot* before) {
         EXPECT_EQ(ListTableForTesting(), before);
         EXPECT_EQ(ListCountForTesting(), 2u);
         EXPECT_EQ(VerifyList(1), 12);
         EXPECT_EQ(CreateList(4), 1);
       }},
  };
  for (const TableFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // List numbers in the checks are literal, so each case must start without a table.
    ResetStoreForTesting();
    c.setup();
    const ListSlot* before = ListTableForTesting();
    int result = 0;
    {
      // The inner scope ends the failure before check runs, whose retries need memory.
      FailAllocation fail(c.nth);
      result = c.action();
      ASSERT_TRUE(FailAllocation::Reached());
    }
    EXPECT_EQ(result, -1);
    c.check(before);
  }
}

struct ItemFailureCase {
  const char* name;
  std::function<int(List, std::int32_t)> insert;
};

// NodeWithItem allocates before an insertion links a node or moves the cursor, so a failure has
// nothing to undo.
TEST_F(LlsTest, ItemAllocationFailureLeavesItemsAndCursor) {
  if (!testing::kAllocationsCanFail) GTEST_SKIP() << "allocations cannot be made to fail here";
  const ItemFailureCase cases[] = {
      {"InsertBeforeCurrent", [](List l, std::int32_t v) { return InsertBeforeCurrent(l, &v); }},
      {"InsertAfterCurrent", [](List l, std::int32_t v) { return InsertAfterCurrent(l, &v); }},
      {"InsertAtFront", [](List l, std::int32_t v) { return InsertAtFront(l, &v); }},
      {"InsertAtEnd", [](List l, std::int32_t v) { return InsertAtEnd(l, &v); }},
      {"InsertBeforeCurrentArgs",
       [](List l, std::int32_t v) { return InsertBeforeCurrentArgs(l, v); }},
      {"InsertAfterCurrentArgs",
       [](List l, std::int32_t v) { return InsertAfterCurrentArgs(l, v); }},
      {"InsertAtFrontArgs", [](List l, std::int32_t v) { return InsertAtFrontArgs(l, v); }},
      {"InsertAtEndArgs", [](List l, std::int32_t v) { return InsertAtEndArgs(l, v); }},
  };
  const std::initializer_list<std::int32_t> empty = {};
  const std::initializer_list<std::int32_t> one = {10};
  const std::initializer_list<std::int32_t> three = {10, 20, 30};
  // Each pair holds the items and the index of the current one, -1 for none. Together they put the
  // cursor on no item, a sole item, and the first, middle and last of three, which covers the
  // branches that InsertAtFront and InsertAfterCurrent take.
  const std::pair<std::initializer_list<std::int32_t>, int> lists[] = {
      {empty, -1}, {one, 0}, {three, 0}, {three, 1}, {three, 2}};
  for (const ItemFailureCase& c : cases) {
    for (const auto& [items, current] : lists) {
      SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(items.size()) +
                   " items, current " + std::to_string(current));
      ResetStoreForTesting();
      const List list = MakeList(items, current);
      const State before = StateOf(list);
      {
        // An insertion allocates just its node; the Args forms lay the item out in a std::array,
        // so 1 is right for them too.
        FailAllocation fail(1);
        EXPECT_EQ(c.insert(list, 99), -1);
        ASSERT_TRUE(FailAllocation::Reached());
      }
      EXPECT_EQ(StateOf(list), before);
      EXPECT_EQ(VerifyList(list), items.size() == 0 ? 1 : 0);
      // The same insertion now succeeds on the same list, so the failure left the chain fit for
      // use.
      EXPECT_EQ(c.insert(list, 99), 0);
      EXPECT_EQ(StateOf(list).items.size(), items.size() + 1);
    }
  }
}

TEST_F(LlsTest, EveryNodeIsOneBlockAndDeletionReleasesThemAll) {
  if (!testing::kAllocationsCanFail) GTEST_SKIP() << "allocations cannot be made to fail here";
  const auto nothrow_blocks = [] { return testing::CountedAllocations().NothrowArrays; };
  const auto array_releases = [] { return testing::CountedAllocations().ArrayReleases; };
  const std::int64_t blocks = nothrow_blocks();
  const std::int64_t releases = array_releases();
  // Blocks now held by the store: those taken minus those given back, both since the baselines
  // above, so that earlier counts do not matter.
  auto live = [&] { return (nothrow_blocks() - blocks) - (array_releases() - releases); };

  ASSERT_EQ(InitListTable(1), 0);
  EXPECT_EQ(live(), 1);  // the table
  const List list = CreateList(356);
  EXPECT_EQ(live(), 2);  // its head node
  // Must be as long as the list's ItemSize, because an insertion copies that many bytes from it.
  const unsigned char item[356] = {};
  for (int i = 0; i < 3; ++i) InsertAfterCurrent(list, item);
  InsertAtFront(list, item);
  InsertAtEnd(list, item);
  // One table, one head node and five items.
  EXPECT_EQ(live(), 7);
  RemoveCurrent(list);
  EXPECT_EQ(live(), 6);

  // Growth replaces the table: one new block, the old one given back.
  const std::int64_t released_before_growth = array_releases();
  // The only slot is in use, so this call grows the table. The total goes from 6 to 7: plus the
  // new table, minus the old one, plus a head node.
  const List other = CreateList(4);
  EXPECT_EQ(array_releases() - released_before_growth, 1);
  EXPECT_EQ(live(), 7);  // the head node of the new list

  // Five blocks go, the head node and the four remaining items, which leaves the table and the
  // other list's head node.
  EXPECT_EQ(DeleteList(list), 0);
  EXPECT_EQ(live(), 2);  // head node and items released
  // Deleting a free slot is allowed: DeleteList checks only that the number is in the table, not
  // that the list is in use.
  EXPECT_EQ(DeleteList(list), 0);
  EXPECT_EQ(live(), 2);  // a free slot has nothing to release
  EXPECT_EQ(DeleteList(other), 0);
  EXPECT_EQ(live(), 1);  // only the table, which lives on
}

}  // namespace
}  // namespace skyl::lls

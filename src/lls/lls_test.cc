/*
 * Compares the list store's behaviour with tables of expected states. A typical case empties the
 * store, builds a list, runs one or more operations, then reads the chain with StateOf, which
 * leaves the cursor alone, so the check cannot change what it checks. Lists of 32-bit items serve
 * for order and cursor, byte arrays for item size and argument layout. The search test shares the
 * global seek_log with its comparison function and must clear it before each case. The last test
 * expects the program to stop and runs its cases in child processes.
 */
#include "lls/lls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lls/lls_internal.h"
#include "lls/lls_test_util.h"

namespace skyl::lls {
namespace {

// Differs from the items the case tables start with (10, 20, 30), so an expected state shows at
// once where the insertion went.
constexpr std::int32_t kNew = 99;

// Comparison that records what it was shown and orders by value.
struct SeekLog {
  // Address of the key as passed to the latest comparison; equal to the caller's address only if
  // SeekItem hands the pointer through and does not copy the key.
  const void* key = nullptr;
  // Item values in the order they were compared. The list grows across searches until the log is
  // cleared.
  std::vector<std::int32_t> examined;
};
// Global because the comparison function receives only the key and the item and has no parameter
// for a context.
SeekLog seek_log;

// Returns the full difference, not just a sign, so a failed search tells which item was compared
// last: key 9 ending at item 3 gives 6. The test values are small, so the subtraction cannot
// overflow.
std::int32_t CompareValues(const void* key, const void* item) {
  std::int32_t k = 0;
  std::int32_t i = 0;
  std::memcpy(&k, key, sizeof k);
  std::memcpy(&i, item, sizeof i);
  seek_log.key = key;
  seek_log.examined.push_back(i);
  return k - i;
}

// --- Cursor: every operation on empty, one-item and three-item lists ---

enum class Op {
  kBefore,
  kAfter,
  kFront,
  kEnd,
  // The four Args forms do not appear in the case tables; ArgsForm derives them from the plain
  // insertions.
  kBeforeArgs,
  kAfterArgs,
  kFrontArgs,
  kEndArgs,
  kRemove,
  kSeek,
  kFirst,
  kLast,
  kNext,
  kPrevious,
  kWord,
  kCopy,
};

// Runs one operation; the value is the item to insert or the key to seek.
// Returns the operation's result (0 for RemoveCurrent, which has none).
std::int64_t RunOp(List list, Op op, std::int32_t value) {
  switch (op) {
    case Op::kBefore:
      return InsertBeforeCurrent(list, &value);
    case Op::kAfter:
      return InsertAfterCurrent(list, &value);
    case Op::kFront:
      return InsertAtFront(list, &value);
    case Op::kEnd:
      return InsertAtEnd(list, &value);
    case Op::kBeforeArgs:
      return InsertBeforeCurrentArgs(list, value);
    case Op::kAfterArgs:
      return InsertAfterCurrentArgs(list, value);
    case Op::kFrontArgs:
      return InsertAtFrontArgs(list, value);
    case Op::kEndArgs:
      return InsertAtEndArgs(list, value);
    case Op::kRemove:
      RemoveCurrent(list);
      return 0;
    case Op::kSeek:
      return SeekItem(list, CompareValues, &value);
    case Op::kFirst:
      return GoFirst(list);
    case Op::kLast:
      return GoLast(list);
    case Op::kNext:
      return GoNext(list);
    case Op::kPrevious:
      return GoPrevious(list);
    case Op::kWord:
      return CurrentWord(list);
    case Op::kCopy: {
      // Stays -1 when nothing is copied. On an empty list the target is null, because a real
      // target there stops the program, and the result is 4 * 1000 - 1 = 3999. With item 30
      // current it is 4030.
      std::int32_t copy = -1;
      const std::int32_t size = CopyCurrent(list, StateOf(list).items.empty() ? nullptr : &copy);
      // Fold the copied item into the result so that the table checks both.
      return size * 1000 + copy;
    }
  }
  // Reached only by a value that is no enumerator, since each case above returns.
  return -1;
}

// An operation without a trailing-argument form maps to itself. The cursor test relies on this to
// see that a second pass would repeat the first.
Op ArgsForm(Op op) {
  switch (op) {
    case Op::kBefore:
      return Op::kBeforeArgs;
    case Op::kAfter:
      return Op::kAfterArgs;
    case Op::kFront:
      return Op::kFrontArgs;
    case Op::kEnd:
      return Op::kEndArgs;
    default:
      return op;
  }
}

struct CursorCase {
  const char* name;
  // Refers to an array it does not own, which lives as long as the case table it is written in. A
  // case copied out of the table must not outlive it.
  std::initializer_list<std::int32_t> items;
  int current;
  Op op;
  std::int32_t value;
  // 64 bits wide, so that negative differences and unsigned words both fit unchanged.
  std::int64_t result;
  State after;
};

// The index in the expected state follows the item, not the position: with 20 current in 10 20 30,
// an insertion at the front moves it from index 1 to 2. The table also pins an exception: when the
// first of three items is current, the item put in front becomes current, while a lone item stays
// current. Removing the last item makes its predecessor current; any other removal makes the
// successor current.
TEST_F(LlsTest, EveryOperationLeavesTheCurrentItemAsDocumented) {
  const CursorCase cases[] = {
      // Empty list.
      {"before on empty", {}, -1, Op::kBefore, kNew, 0, {{kNew}, 0}},
      {"after on empty", {}, -1, Op::kAfter, kNew, 0, {{kNew}, 0}},
      {"front on empty", {}, -1, Op::kFront, kNew, 0, {{kNew}, 0}},
      {"end on empty", {}, -1, Op::kEnd, kNew, 0, {{kNew}, 0}},
      {"remove on empty", {}, -1, Op::kRemove, 0, 0, {{}, -1}},
      {"seek on empty", {}, -1, Op::kSeek, 10, 2, {{}, -1}},
      {"first on empty", {}, -1, Op::kFirst, 0, 0, {{}, -1}},
      {"last on empty", {}, -1, Op::kLast, 0, 0, {{}, -1}},
      {"next on empty", {}, -1, Op::kNext, 0, 0, {{}, -1}},
      {"previous on empty", {}, -1, Op::kPrevious, 0, 0, {{}, -1}},
      {"copy to null on empty", {}, -1, Op::kCopy, 0, 4 * 1000 - 1, {{}, -1}},
      // One item.
      {"before one", {10}, 0, Op::kBefore, kNew, 0, {{kNew, 10}, 0}},
      {"after one", {10}, 0, Op::kAfter, kNew, 0, {{10, kNew}, 1}},
      {"front one keeps it current", {10}, 0, Op::kFront, kNew, 0, {{kNew, 10}, 1}},
      {"end one", {10}, 0, Op::kEnd, kNew, 0, {{10, kNew}, 0}},
      {"remove one", {10}, 0, Op::kRemove, 0, 0, {{}, -1}},
      {"seek one match", {10}, 0, Op::kSeek, 10, 0, {{10}, 0}},
      {"seek one miss", {10}, 0, Op::kSeek, 4, 4 - 10, {{10}, 0}},
      {"first one", {10}, 0, Op::kFirst, 0, 1, {{10}, 0}},
      {"last one", {10}, 0, Op::kLast, 0, 1, {{10}, 0}},
      {"next one", {10}, 0, Op::kNext, 0, 0, {{10}, 0}},
      {"previous one", {10}, 0, Op::kPrevious, 0, 0, {{10}, 0}},
      {"word one", {10}, 0, Op::kWord, 0, 10, {{10}, 0}},
      {"copy one", {10}, 0, Op::kCopy, 0, 4 * 1000 + 10, {{10}, 0}},
      // Three items, current first, middle or last.
      {"before first", {10, 20, 30}, 0, Op::kBefore, kNew, 0, {{kNew, 10, 20, 30}, 0}},
      {"before middle", {10, 20, 30}, 1, Op::kBefore, kNew, 0, {{10, kNew, 20, 30}, 1}},
      {"before last", {10, 20, 30}, 2, Op::kBefore, kNew, 0, {{10, 20, kNew, 30}, 2}},
      {"after first", {10, 20, 30}, 0, Op::kAfter, kNew, 0, {{10, kNew, 20, 30}, 1}},
      {"after middle", {10, 20, 30}, 1, Op::kAfter, kNew, 0, {{10, 20, kNew, 30}, 2}},
      {"after last", {10, 20, 30}, 2, Op::kAfter, kNew, 0, {{10, 20, 30, kNew}, 3}},
      {"front, first current", {10, 20, 30}, 0, Op::kFront, kNew, 0, {{kNew, 10, 20, 30}, 0}},
      {"front, middle current", {10, 20, 30}, 1, Op::kFront, kNew, 0, {{kNew, 10, 20, 30}, 2}},
      {"front, last current", {10, 20, 30}, 2, Op::kFront, kNew, 0, {{kNew, 10, 20, 30}, 3}},
      {"end, first current", {10, 20, 30}, 0, Op::kEnd, kNew, 0, {{10, 20, 30, kNew}, 0}},
      {"end, middle current", {10, 20, 30}, 1, Op::kEnd, kNew, 0, {{10, 20, 30, kNew}, 1}},
      {"end, last current", {10, 20, 30}, 2, Op::kEnd, kNew, 0, {{10, 20, 30, kNew}, 2}},
      {"remove first", {10, 20, 30}, 0, Op::kRemove, 0, 0, {{20, 30}, 0}},
      {"remove middle", {10, 20, 30}, 1, Op::kRemove, 0, 0, {{10, 30}, 1}},
      {"remove last", {10, 20, 30}, 2, Op::kRemove, 0, 0, {{10, 20}, 1}},
      {"seek from first", {10, 20, 30}, 0, Op::kSeek, 30, 0, {{10, 20, 30}, 2}},
      {"seek finds current", {10, 20, 30}, 1, Op::kSeek, 20, 0, {{10, 20, 30}, 1}},
      {"seek misses behind", {10, 20, 30}, 1, Op::kSeek, 10, 10 - 30, {{10, 20, 30}, 2}},
      {"first from last", {10, 20, 30}, 2, Op::kFirst, 0, 1, {{10, 20, 30}, 0}},
      {"last from first", {10, 20, 30}, 0, Op::kLast, 0, 1, {{10, 20, 30}, 2}},
      {"last from middle", {10, 20, 30}, 1, Op::kLast, 0, 1, {{10, 20, 30}, 2}},
      {"last at last", {10, 20, 30}, 2, Op::kLast, 0, 1, {{10, 20, 30}, 2}},
      {"next from first", {10, 20, 30}, 0, Op::kNext, 0, 1, {{10, 20, 30}, 1}},
      {"next from middle", {10, 20, 30}, 1, Op::kNext, 0, 1, {{10, 20, 30}, 2}},
      {"next at last", {10, 20, 30}, 2, Op::kNext, 0, 0, {{10, 20, 30}, 2}},
      {"previous at first", {10, 20, 30}, 0, Op::kPrevious, 0, 0, {{10, 20, 30}, 0}},
      {"previous from middle", {10, 20, 30}, 1, Op::kPrevious, 0, 1, {{10, 20, 30}, 0}},
      {"previous from last", {10, 20, 30}, 2, Op::kPrevious, 0, 1, {{10, 20, 30}, 1}},
      {"word middle", {10, 20, 30}, 1, Op::kWord, 0, 20, {{10, 20, 30}, 1}},
      {"copy last", {10, 20, 30}, 2, Op::kCopy, 0, 4 * 1000 + 30, {{10, 20, 30}, 2}},
  };
  for (const CursorCase& c : cases) {
    // Each insertion runs twice: plain, and with the item as trailing argument.
    for (Op op : {c.op, ArgsForm(c.op)}) {
      SCOPED_TRACE(std::string(c.name) + (op == c.op ? "" : " (trailing argument)"));
      ResetStoreForTesting();
      const List list = MakeList(c.items, c.current);
      // Confirms the starting point first, so that a fault in building the list is not blamed on
      // the operation. For an empty list current is -1, and MakeList then makes no moves.
      ASSERT_EQ(StateOf(list), (State{std::vector<std::int32_t>(c.items), c.current}));
      EXPECT_EQ(RunOp(list, op, c.value), c.result);
      EXPECT_EQ(StateOf(list), c.after);
      EXPECT_EQ(VerifyList(list), c.after.items.empty() ? 1 : 0);
      // Ends after the first pass for operations without a trailing-argument form, where both
      // entries of the loop are equal. For an insertion the condition holds only on the second
      // pass.
      if (op == ArgsForm(c.op)) break;
    }
  }
}

// --- Orders built by sequences of insertions ---

struct Step {
  Op op;
  // Zero for steps such as kFirst and kNext, which ignore it.
  std::int32_t value = 0;
};

struct OrderCase {
  const char* name;
  std::vector<Step> steps;
  State after;
};

// Starts from an empty list and lets the cursor carry over from step to step. In the second case 1
// 2 3 is built and 1 made current; 4 goes behind 1 and becomes current, so 5 goes behind 4, giving
// 1 4 5 2 3 with index 2 current. Insertion before the current item reverses the order, because
// each new item is current when the next one arrives.
TEST_F(LlsTest, InsertionSequencesBuildTheDocumentedOrders) {
  const OrderCase cases[] = {
      {"after 1 2 3", {{Op::kAfter, 1}, {Op::kAfter, 2}, {Op::kAfter, 3}}, {{1, 2, 3}, 2}},
      {"after 4 5 behind the first item",
       {{Op::kAfter, 1},
        {Op::kAfter, 2},
        {Op::kAfter, 3},
        {Op::kFirst},
        {Op::kAfter, 4},
        {Op::kAfter, 5}},
       {{1, 4, 5, 2, 3}, 2}},
      {"before 1 2 3", {{Op::kBefore, 1}, {Op::kBefore, 2}, {Op::kBefore, 3}}, {{3, 2, 1}, 0}},
      {"front into X", {{Op::kAfter, 10}, {Op::kFront, kNew}}, {{kNew, 10}, 1}},
      {"front into X Y, X current",
       {{Op::kAfter, 10}, {Op::kAfter, 20}, {Op::kFirst}, {Op::kFront, kNew}},
       {{kNew, 10, 20}, 0}},
      {"front into X Y, Y current",
       {{Op::kAfter, 10}, {Op::kAfter, 20}, {Op::kFront, kNew}},
       {{kNew, 10, 20}, 2}},
      {"end into X Y, X current",
       {{Op::kAfter, 10}, {Op::kAfter, 20}, {Op::kFirst}, {Op::kEnd, kNew}},
       {{10, 20, kNew}, 0}},
      {"end twice from the middle",
       {{Op::kAfter, 10},
        {Op::kAfter, 20},
        {Op::kAfter, 30},
        {Op::kFirst},
        {Op::kNext},
        {Op::kEnd, 40},
        {Op::kEnd, 50}},
       {{10, 20, 30, 40, 50}, 1}},
      {"front and end into empty",
       {{Op::kFront, 1}, {Op::kEnd, 2}, {Op::kFront, 0}},
       {{0, 1, 2}, 0}},
  };
  for (const OrderCase& c : cases) {
    for (bool args : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (args ? " (trailing arguments)" : ""));
      ResetStoreForTesting();
      const List list = CreateList(sizeof(std::int32_t));
      for (const Step& step : c.steps) {
        // Steps that only move the cursor pass through ArgsForm unchanged. Results are not looked
        // at here; a step that fails shows in the final state.
        RunOp(list, args ? ArgsForm(step.op) : step.op, step.value);
      }
      EXPECT_EQ(StateOf(list), c.after);
    }
  }
}

// --- RemoveCurrent until the list is empty ---

struct RemoveCase {
  const char* name;
  std::initializer_list<std::int32_t> items;
  int current;
  // Expected state after the first removal, the second and so on; its length sets how many
  // removals are made.
  std::vector<State> after_each;
};

// From the middle, removing 20 makes 30 current at index 1. Removing 30, now the last, falls back
// to 10, and the third removal empties the list. The fourth runs on the empty list and must change
// nothing.
TEST_F(LlsTest, RemoveCurrentEmptiesTheListStepByStep) {
  const RemoveCase cases[] = {
      {"from the middle", {10, 20, 30}, 1, {{{10, 30}, 1}, {{10}, 0}, {{}, -1}, {{}, -1}}},
      {"from the front", {10, 20, 30}, 0, {{{20, 30}, 0}, {{30}, 0}, {{}, -1}}},
      {"from the end", {10, 20, 30}, 2, {{{10, 20}, 1}, {{10}, 0}, {{}, -1}}},
  };
  for (const RemoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetStoreForTesting();
    const List list = MakeList(c.items, c.current);
    for (const State& expected : c.after_each) {
      RemoveCurrent(list);
      EXPECT_EQ(StateOf(list), expected);
      EXPECT_EQ(VerifyList(list), expected.items.empty() ? 1 : 0);
    }
    // The emptied list is usable again.
    const std::int32_t item = 7;
    EXPECT_EQ(InsertAfterCurrent(list, &item), 0);
    EXPECT_EQ(StateOf(list), (State{{7}, 0}));
  }
}

// --- SeekItem ---

struct SeekCase {
  const char* name;
  std::initializer_list<std::int32_t> items;
  int current;
  // False passes a null function, which makes SeekItem compare the item's bytes with the key's.
  bool with_callback;
  std::int32_t key;
  // Left open for a byte comparison that misses, where the tests fix only that the result is not
  // 0. With CompareValues the exact difference is known.
  std::optional<std::int32_t> result;  // empty: any non-zero value
  // After a miss the last item is current, not the one the search started from.
  int current_after;
  std::vector<std::int32_t> examined;  // with a callback only
};

// The search begins with the current item itself and does not wrap round. From item 2 in 1 2 3,
// key 1 is compared with 2 and 3, the result is 1 - 3 = -2 and item 3 becomes current. An empty
// list gives 2 without a comparison.
TEST_F(LlsTest, SeekItemSearchesForwardFromTheCurrentItem) {
  const SeekCase cases[] = {
      {"empty, callback", {}, -1, true, 1, 2, -1, {}},
      {"empty, bytes", {}, -1, false, 1, 2, -1, {}},
      {"match from first", {1, 2, 3}, 0, true, 2, 0, 1, {1, 2}},
      {"no match from first", {1, 2, 3}, 0, true, 9, 9 - 3, 2, {1, 2, 3}},
      {"from the middle never sees the first", {1, 2, 3}, 1, true, 1, 1 - 3, 2, {2, 3}},
      {"match at the current item", {1, 2, 3}, 1, true, 2, 0, 1, {2}},
      {"bytes match", {1, 2, 3}, 0, false, 3, 0, 2, {}},
      {"bytes match first", {1, 2, 3}, 0, false, 1, 0, 0, {}},
      {"bytes no match", {1, 2, 3}, 0, false, 9, std::nullopt, 2, {}},
      {"bytes from the middle", {1, 2, 3}, 1, false, 1, std::nullopt, 2, {}},
  };
  for (const SeekCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetStoreForTesting();
    const List list = MakeList(c.items, c.current);
    // Drops what the previous case recorded; otherwise its items would stand in front of this
    // case's.
    seek_log = {};
    const std::int32_t key = c.key;
    const std::int32_t result = SeekItem(list, c.with_callback ? CompareValues : nullptr, &key);
    if (c.result) {
      EXPECT_EQ(result, *c.result);
    } else {
      EXPECT_NE(result, 0);
    }
    EXPECT_EQ(StateOf(list).current, c.current_after);
    EXPECT_EQ(seek_log.examined, c.examined);
    // With no comparison made, on an empty list or in a byte search, the logged key is still null
    // and there is nothing to compare.
    if (!c.examined.empty()) {
      EXPECT_EQ(seek_log.key, &key);
    }
    // A second search without a move in between stops at the same item.
    if (result == 0) {
      EXPECT_EQ(SeekItem(list, c.with_callback ? CompareValues : nullptr, &key), 0);
      EXPECT_EQ(StateOf(list).current, c.current_after);
    }
  }
}

// --- Reading items ---

TEST_F(LlsTest, WalkCopiesEveryItemAndStopsAtTheLast) {
  const List list = MakeList({1, 4, 5, 2, 3}, 0);
  std::vector<std::int32_t> walked;
  // GoFirst returns 0 for an empty list and GoNext returns 0 at the last item, so this loop form
  // needs no separate test for emptiness.
  for (int more = GoFirst(list); more != 0; more = GoNext(list)) {
    std::int32_t item = 0;
    ASSERT_EQ(CopyCurrent(list, &item), 4);
    walked.push_back(item);
  }
  EXPECT_EQ(walked, (std::vector<std::int32_t>{1, 4, 5, 2, 3}));
  // GoNext does not step past the end: repeated calls keep returning 0 and leave the last item,
  // index 4, current.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(GoNext(list), 0);
  EXPECT_EQ(StateOf(list).current, 4);
}

TEST_F(LlsTest, CopyCurrentCopiesExactlyItemSizeBytes) {
  // 1 and 1023 are the ends of the range CreateList accepts; 3 is not a whole number of 4-byte
  // units.
  for (std::int32_t size : {1, 3, 356, 1023}) {
    SCOPED_TRACE(size);
    ResetStoreForTesting();
    const List list = CreateList(size);
    std::vector<unsigned char> item(static_cast<std::size_t>(size));
    // Neighbouring bytes differ, and the pattern repeats only after 256 bytes, so a copy that is
    // shifted by a few bytes does not compare equal.
    for (std::size_t i = 0; i < item.size(); ++i) item[i] = static_cast<unsigned char>(i * 7 + 1);
    ASSERT_EQ(InsertAfterCurrent(list, item.data()), 0);
    // Eight extra bytes behind the item act as guards: a copy that writes too much overwrites a
    // 0xEE and lowers the count below.
    std::vector<unsigned char> out(item.size() + 8, 0xEE);
    EXPECT_EQ(CopyCurrent(list, out.data()), size);
    EXPECT_TRUE(std::equal(item.begin(), item.end(), out.begin()));
    EXPECT_EQ(std::count(out.begin() + size, out.end(), 0xEE), 8);
    // A null target asks for the item size alone and copies nothing.
    EXPECT_EQ(CopyCurrent(list, nullptr), size);
  }
}

TEST_F(LlsTest, CurrentWordReadsTheFirstFourBytesInMachineOrder) {
  const List list = CreateList(6);
  const unsigned char item[6] = {1, 0, 0, 0, 0xFF, 0xFF};
  InsertAfterCurrent(list, item);
  // Bytes 1 0 0 0 are 1 on a little-endian machine and 0x01000000 on a big-endian one. The 0xFF
  // bytes behind them would show if the read began too late.
  EXPECT_EQ(CurrentWord(list), std::endian::native == std::endian::little ? 1u : 0x01000000u);

  // A shorter item reads as if followed by zero bytes.
  const List shorter = CreateList(2);
  const unsigned char two[2] = {0x12, 0x34};
  InsertAfterCurrent(shorter, two);
  std::uint32_t expected = 0;
  // Copying into a zeroed word gives the bytes 12 34 00 00 in memory, so the expected value fits
  // either byte order.
  std::memcpy(&expected, two, 2);
  EXPECT_EQ(CurrentWord(shorter), expected);
}

// --- Items given as trailing arguments ---

template <std::size_t N>
std::array<unsigned char, N> LastItem(List list) {
  // N must be at least the list's ItemSize, because CopyCurrent writes ItemSize bytes here before
  // the size is compared with N.
  std::array<unsigned char, N> bytes{};
  // An insertion at the end of a list that has items leaves the current item alone, so the new
  // item must first be made current.
  GoLast(list);
  EXPECT_EQ(CopyCurrent(list, bytes.data()), static_cast<std::int32_t>(N));
  return bytes;
}

template <std::size_t N, typename... Parts>
std::array<unsigned char, N> Bytes(Parts... parts) {
  // The parts are laid end to end in their own types, without widening. The check makes the caller
  // spell out each byte, padding included, so no part of the expectation is zero by oversight.
  static_assert((sizeof(Parts) + ...) == N);
  std::array<unsigned char, N> bytes{};
  std::size_t offset = 0;
  ((std::memcpy(bytes.data() + offset, &parts, sizeof parts), offset += sizeof parts), ...);
  return bytes;
}

// Fixes the byte layout of an item built from arguments. Expected values use fixed-width types, so
// the widening has to be done by the insertion and not by the test.
TEST_F(LlsTest, TrailingArgumentsAreLaidOutAsPromotedFourByteUnits) {
  const List pair = CreateList(8);
  EXPECT_EQ(InsertAtEndArgs(pair, 5, 7), 0);
  EXPECT_EQ(LastItem<8>(pair), (Bytes<8>(std::int32_t{5}, std::int32_t{7})));

  // Narrow integers, bool and enums widen to 32 bits.
  enum Small : std::uint8_t { kThree = 3 };
  const List narrow = CreateList(16);
  // Four narrow arguments take 4 bytes each, 16 in all; -3 must keep its sign when widened.
  EXPECT_EQ(InsertAtEndArgs(narrow, std::int16_t{-3}, 'A', true, kThree), 0);
  EXPECT_EQ(LastItem<16>(narrow),
            (Bytes<16>(std::int32_t{-3}, std::int32_t{'A'}, std::int32_t{1}, std::int32_t{3})));

  // float widens to double; a double follows a 4-byte unit without a gap.
  const List mixed = CreateList(24);
  // The float takes 8 bytes as a double and the int8_t 4, so 2.25 starts at offset 12, which is
  // not a multiple of 8. The last unit starts at 20 and ends at 24.
  EXPECT_EQ(InsertAtEndArgs(mixed, 1.5f, std::int8_t{1}, 2.25, std::int16_t{9}), 0);
  EXPECT_EQ(LastItem<24>(mixed), (Bytes<24>(1.5, std::int32_t{1}, 2.25, std::int32_t{9})));

  // A struct lies there as its bytes, padded to a whole unit.
  struct Rgb {
    // Three bytes, so one byte of padding follows and the 64-bit value starts at offset 4. The
    // padding byte is expected to be zero.
    unsigned char r, g, b;
  };
  const List structs = CreateList(12);
  EXPECT_EQ(InsertAtEndArgs(structs, Rgb{1, 2, 3}, std::uint64_t{0x0102030405060708}), 0);
  EXPECT_EQ(LastItem<12>(structs),
            (Bytes<12>(Rgb{1, 2, 3}, std::uint8_t{0}, std::uint64_t{0x0102030405060708})));

  // Bytes beyond ItemSize are ignored.
  const List one = CreateList(4);
  // 12 bytes are given for a 4-byte item and only the first unit is kept. Too few bytes, by
  // contrast, stop the program.
  EXPECT_EQ(InsertAtEndArgs(one, 11, 12, 13), 0);
  EXPECT_EQ(LastItem<4>(one), (Bytes<4>(std::int32_t{11})));
}

// --- The table: slot reuse and growth ---

enum class TableOp { kInit, kCreate, kDelete };

struct TableStep {
  TableOp op;
  // The slot count for kInit, the item size for kCreate and the list number for kDelete.
  std::int64_t argument;
  // For kCreate the list number returned; 0 for the other two.
  std::int32_t result;
  // Table size after the step. Deletion does not shrink the table.
  std::uint32_t count_after;
};

struct TableCase {
  const char* name;
  std::vector<TableStep> steps;
};

// Creations that return first to last from a table of table_size slots.
std::vector<TableStep> Creates(int first, int last, std::uint32_t table_size) {
  std::vector<TableStep> steps;
  // Assumes that slots below first are in use. While a free slot remains the size stays at
  // table_size; after that each creation adds one. Creates(5, 5, 5) expects list 5 and a table of
  // 6, Creates(0, 2, 0) sizes 1, 2 and 3.
  for (int n = first; n <= last; ++n) {
    steps.push_back(
        {TableOp::kCreate, 4, n, std::max(table_size, static_cast<std::uint32_t>(n + 1))});
  }
  return steps;
}

// Lets single steps and runs from Creates stand together in one case.
std::vector<TableStep> Join(std::vector<std::vector<TableStep>> parts) {
  std::vector<TableStep> joined;
  for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// A free slot is chosen by its number, not by when it was freed: after deleting 2 and then 0,
// creations return 0, 2 and then 3, the last by growth. A creation without a table makes one of a
// single slot, and a later InitListTable(3) returns 0 but leaves the size at 1.
TEST_F(LlsTest, TableReusesTheLowestFreeSlotAndGrowsByOne) {
  const TableCase cases[] = {
      {"first creation initialises one slot", {{TableOp::kCreate, 356, 0, 1}}},
      {"growth and reuse",
       {{TableOp::kCreate, 4, 0, 1},
        {TableOp::kCreate, 4, 1, 2},
        {TableOp::kDelete, 0, 0, 2},
        {TableOp::kCreate, 4, 0, 2},
        {TableOp::kCreate, 4, 2, 3}}},
      {"initial five, then a sixth",
       Join({{{TableOp::kInit, 5, 0, 5}}, Creates(0, 4, 5), Creates(5, 5, 5)})},
      {"initial twenty is accepted and is no limit",
       Join({{{TableOp::kInit, 20, 0, 20}}, Creates(0, 19, 20), Creates(20, 21, 20)})},
      {"initial one is accepted", {{TableOp::kInit, 1, 0, 1}, {TableOp::kCreate, 4, 0, 1}}},
      {"initialising again changes nothing",
       {{TableOp::kCreate, 4, 0, 1}, {TableOp::kInit, 3, 0, 1}, {TableOp::kCreate, 4, 1, 2}}},
      {"item sizes 1 and 1023", {{TableOp::kCreate, 1, 0, 1}, {TableOp::kCreate, 1023, 1, 2}}},
      {"deleting twice",
       {{TableOp::kCreate, 4, 0, 1},
        {TableOp::kDelete, 0, 0, 1},
        {TableOp::kDelete, 0, 0, 1},
        {TableOp::kCreate, 4, 0, 1}}},
      {"lowest free slot first", Join({Creates(0, 2, 0),
                                       {{TableOp::kDelete, 2, 0, 3},
                                        {TableOp::kDelete, 0, 0, 3},
                                        {TableOp::kCreate, 4, 0, 3},
                                        {TableOp::kCreate, 4, 2, 3},
                                        {TableOp::kCreate, 4, 3, 4}}})},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetStoreForTesting();
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const TableStep& step = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      switch (step.op) {
        case TableOp::kInit:
          EXPECT_EQ(InitListTable(static_cast<std::uint32_t>(step.argument)), step.result);
          break;
        case TableOp::kCreate: {
          const List list = CreateList(static_cast<std::int32_t>(step.argument));
          // Stops the test on a wrong number, since later steps name lists by the numbers expected
          // here.
          ASSERT_EQ(list, step.result);
          EXPECT_EQ(VerifyList(list), 1);
          // A null target works on an empty list too, so this reads back the size given at
          // creation.
          EXPECT_EQ(CopyCurrent(list, nullptr), step.argument);
          break;
        }
        case TableOp::kDelete: {
          const List list = static_cast<List>(step.argument);
          EXPECT_EQ(DeleteList(list), step.result);
          // The slot is still in the table and the number still in range, so VerifyList reports 12
          // (deleted), not 13 (out of range).
          EXPECT_EQ(VerifyList(list), 12);
          const ListSlot& slot = ListTableForTesting()[list];
          EXPECT_EQ(slot.Head, nullptr);
          EXPECT_EQ(slot.Cursor, nullptr);
          break;
        }
      }
      EXPECT_EQ(ListCountForTesting(), step.count_after);
    }
  }
}

// Each MakeList grows the table by one slot while earlier lists hold items and a cursor, which
// must survive the growth.
TEST_F(LlsTest, GrowthKeepsTheListsThatExist) {
  const List a = MakeList({1, 2, 3}, 1);
  const List b = MakeList({4}, 0);
  const List c = MakeList({5, 6}, 1);
  EXPECT_EQ(StateOf(a), (State{{1, 2, 3}, 1}));
  EXPECT_EQ(StateOf(b), (State{{4}, 0}));
  EXPECT_EQ(StateOf(c), (State{{5, 6}, 1}));
  // A recreated list starts empty on a new head node.
  DeleteList(a);
  // The slot of a is the lowest free one, so the same number comes back. Items left from the
  // deleted list would show in the next check.
  EXPECT_EQ(MakeList({}, 0), a);
  EXPECT_EQ(StateOf(a), (State{{}, -1}));
  EXPECT_EQ(GoFirst(a), 0);
  EXPECT_EQ(StateOf(c), (State{{5, 6}, 1}));
}

// --- VerifyList ---

struct VerifyCase {
  const char* name;
  // Runs after the reset and returns the number to verify, which need not belong to a list.
  std::function<List()> build;
  std::function<void(ListSlot&)> damage;  // null: the slot is left as built
  int code;
};

// Walks through VerifyList's codes. Where two faults apply, the expected code shows which is
// tested first: without a table, list 0 is also out of range, yet 14 is expected and not 13. Codes
// 1 and 0 are the sound states, empty and with items.
TEST_F(LlsTest, VerifyListReportsTheFirstFaultFound) {
  // A node of another list, for cursors that point off the chain.
  auto foreign = [] { return ListTableForTesting()[0].Head->Next; };
  // The damage functions call foreign only after build has run, because it reads list 0 from the
  // table as it is then.
  const VerifyCase cases[] = {
      {"uninitialised", [] { return 0; }, nullptr, 14},
      {"negative number", [] { return MakeList({1}, 0), -1; }, nullptr, 13},
      {"number at ListCount", [] { return MakeList({1}, 0) + 1; }, nullptr, 13},
      {"deleted list",
       [] {
         const List list = MakeList({1}, 0);
         DeleteList(list);
         return list;
       },
       nullptr, 12},
      {"new empty list", [] { return MakeList({}, 0); }, nullptr, 1},
      {"items, first current",
       [] {
         return MakeList({1, 2}, 0);
       },
       nullptr, 0},
      {"items, last current",
       [] {
         return MakeList({1, 2}, 1);
       },
       nullptr, 0},
      {"no head node", [] { return MakeList({1}, 0); }, [](ListSlot& slot) { slot.Head = nullptr; },
       11},
      {"no cursor", [] { return MakeList({1}, 0); }, [](ListSlot& slot) { slot.Cursor = nullptr; },
       10},
      {"cursor on the last node",
       [] {
         // With item 2 current, the cursor is on the node of item 1. One step on puts it on the
         // last node, which has no successor and so no current item.
         return MakeList({1, 2}, 1);
       },
       [](ListSlot& slot) { slot.Cursor = slot.Cursor->Next; }, 9},
      {"cursor off the chain",
       [] {
         // List 0 is there only to lend its first item node; the list under test is the second
         // one.
         MakeList({1, 2}, 0);
         return MakeList({3, 4}, 0);
       },
       [&](ListSlot& slot) { slot.Cursor = foreign(); }, 8},
      {"empty list, cursor elsewhere",
       [] {
         // In an empty list the head is the one valid place for the cursor, so the same foreign
         // node gives 4 here instead of 8.
         MakeList({1, 2}, 0);
         return MakeList({}, 0);
       },
       [&](ListSlot& slot) { slot.Cursor = foreign(); }, 4},
  };
  for (const VerifyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetStoreForTesting();
    const List list = c.build();
    if (c.damage) {
      // Asked for only when there is damage to do, because some of the other cases use numbers
      // that have no slot.
      ListSlot& slot = SlotForTesting(list);
      // Without the saved pointers a list whose Head was set to null could no longer be reached
      // for release. The check in between is an EXPECT, which goes on after a failure, so the slot
      // is restored either way.
      const ListSlot saved = slot;
      c.damage(slot);
      EXPECT_EQ(VerifyList(list), c.code);
      slot = saved;
    } else {
      EXPECT_EQ(VerifyList(list), c.code);
    }
  }
}

// --- Bounds: failed tests stop the program with the test's text ---

struct DeathCase {
  std::string name;
  std::function<void()> statement;
  // The failed test's text as printed, unescaped; AssertionPattern escapes it for the match.
  const char* expression;
};

// These texts must match the store's messages to the character, spaces included. The cast turns -1
// into 4294967295, so one comparison covers both ends of the range, and with ListCount 0 no number
// passes.
const char kBound[] = "(unsigned) List < ListCount";
const char kFree[] = "ListTable[List].ItemSize != 0";
const char kNoCurrent[] = "Cursor->Next != NULL";
const char kTooFew[] = "ArgumentBytes >= ItemSize";
// Subtracting 1 in unsigned arithmetic turns 0 into the largest value, so it fails like 21, which
// gives 20 against a limit of 19.
const char kInitCount[] = "( ListCountInit -1 ) <= 20 -1";
// 1 and 1023 give 0 and 1022 and pass; 1024 gives 1023 and fails, as do 0 and negative sizes,
// which become large unsigned values.
const char kItemSize[] = "(unsigned) ( ItemSize -1 ) < 1024 -1";

// Every operation that takes a list, run on `list`.
std::vector<std::pair<std::string, std::function<void()>>> EveryNodeOperation(List list) {
  // Static because the closures run after this function has returned. 16 bytes are enough for the
  // 8-byte items of the test below.
  static std::int64_t item[2] = {};
  static std::int64_t out[2] = {};
  // The Args calls pass two ints, 8 bytes, enough for those lists, so the list number is what
  // fails and not the argument length.
  return {
      {"InsertBeforeCurrent", [=] { InsertBeforeCurrent(list, item); }},
      {"InsertAfterCurrent", [=] { InsertAfterCurrent(list, item); }},
      {"InsertAtFront", [=] { InsertAtFront(list, item); }},
      {"InsertAtEnd", [=] { InsertAtEnd(list, item); }},
      {"InsertBeforeCurrentArgs", [=] { InsertBeforeCurrentArgs(list, 1, 2); }},
      {"InsertAfterCurrentArgs", [=] { InsertAfterCurrentArgs(list, 1, 2); }},
      {"InsertAtFrontArgs", [=] { InsertAtFrontArgs(list, 1, 2); }},
      {"InsertAtEndArgs", [=] { InsertAtEndArgs(list, 1, 2); }},
      {"RemoveCurrent", [=] { RemoveCurrent(list); }},
      {"SeekItem", [=] { SeekItem(list, nullptr, item); }},
      {"GoFirst", [=] { GoFirst(list); }},
      {"GoLast", [=] { GoLast(list); }},
      {"GoNext", [=] { GoNext(list); }},
      {"GoPrevious", [=] { GoPrevious(list); }},
      {"CurrentWord", [=] { CurrentWord(list); }},
      {"CopyCurrent", [=] { CopyCurrent(list, out); }},
      {"CopyCurrent to null", [=] { CopyCurrent(list, nullptr); }},
  };
}

TEST_F(LlsTest, ArgumentsOutOfBoundsStopTheProgram) {
  // List 0 holds one 8-byte item, list 1 is deleted, list 2 is empty.
  const List full = CreateList(8);
  InsertAfterCurrentArgs(full, 1, 2);
  const List deleted = CreateList(8);
  const List empty = CreateList(8);
  // Deleted only after the third list exists; otherwise that creation would have taken slot 1
  // again.
  DeleteList(deleted);
  // Makes 3 the first number out of range, as the cases below assume.
  ASSERT_EQ(ListCountForTesting(), 3u);

  std::vector<DeathCase> cases = {
      {"InitListTable 0", [] { InitListTable(0); }, kInitCount},
      {"InitListTable 21", [] { InitListTable(21); }, kInitCount},
      {"InitListTable max", [] { InitListTable(UINT32_MAX); }, kInitCount},
      {"InitListTable 0 before initialisation",
       [] {
         // Without a table the count is tested as well. The reset happens in the child process and
         // does not reach the other cases.
         ResetStoreForTesting();
         InitListTable(0);
       },
       kInitCount},
      {"CreateList 0", [] { CreateList(0); }, kItemSize},
      {"CreateList 1024", [] { CreateList(1024); }, kItemSize},
      {"CreateList -1", [] { CreateList(-1); }, kItemSize},
      {"CreateList min", [] { CreateList(INT32_MIN); }, kItemSize},
      {"DeleteList -1", [] { DeleteList(-1); }, kBound},
      {"DeleteList ListCount", [] { DeleteList(3); }, kBound},
      {"DeleteList before initialisation",
       [] {
         ResetStoreForTesting();
         DeleteList(0);
       },
       kBound},
      {"too few argument bytes, end", [=] { InsertAtEndArgs(full, 1); }, kTooFew},
      {"too few argument bytes, front", [=] { InsertAtFrontArgs(full, 'x'); }, kTooFew},
      {"too few argument bytes, before", [=] { InsertBeforeCurrentArgs(full, 1); }, kTooFew},
      {"too few argument bytes, after", [=] { InsertAfterCurrentArgs(full, 1); }, kTooFew},
      {"CurrentWord on an empty list", [=] { CurrentWord(empty); }, kNoCurrent},
      {"CopyCurrent on an empty list",
       [=] {
         // A real target needs a current item; only a null target is accepted on an empty list.
         static char out[8];
         CopyCurrent(empty, out);
       },
       kNoCurrent},
  };
  const std::pair<const char*, List> bad_numbers[] = {
      {"-1", -1}, {"ListCount", 3}, {"INT32_MIN", INT32_MIN}};
  for (const auto& [label, number] : bad_numbers) {
    for (auto& [operation, run] : EveryNodeOperation(number)) {
      cases.push_back({operation + " on " + label, run, kBound});
    }
  }
  // The number is in range here, so the bounds test passes and the test for a free slot is the one
  // that fails.
  for (auto& [operation, run] : EveryNodeOperation(deleted)) {
    cases.push_back({operation + " on a deleted list", run, kFree});
  }
  // List 0 exists in this process, so each case first resets the store, which leaves a table size
  // of 0 and makes 0 out of range.
  for (const auto& operation : EveryNodeOperation(0)) {
    cases.push_back({operation.first + " before initialisation",
                     [run = operation.second] {
                       ResetStoreForTesting();
                       run();
                     },
                     kBound});
  }

  for (const DeathCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The statement runs in a child process, which must end with the expected message; a call that
    // simply returns fails the case.
    EXPECT_DEATH(c.statement(), AssertionPattern(c.expression));
  }
  // The parent's store is untouched by the children.
  EXPECT_EQ(StateOf(full).items.size(), 1u);
  EXPECT_EQ(VerifyList(empty), 1);
}

}  // namespace
}  // namespace skyl::lls

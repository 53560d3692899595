// Helpers shared by the list store's tests: a fixture that starts every test
// from an uninitialised store, and a view of a list of 32-bit items that reads
// the chain directly, so that looking does not move the cursor.
#ifndef SKYL_LLS_LLS_TEST_UTIL_H_
#define SKYL_LLS_LLS_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "lls/lls.h"
#include "lls/lls_internal.h"

namespace skyl::lls {

// Each test starts and ends with an empty store.
class LlsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetStoreForTesting(); }
  void TearDown() override { ResetStoreForTesting(); }
};

// The items of a list of 32-bit items and the index of the current one (-1
// when there is none).
struct State {
  std::vector<std::int32_t> items;
  int current = -1;
  bool operator==(const State&) const = default;
};

inline void PrintTo(const State& state, std::ostream* out) {
  *out << "{";
  for (std::size_t i = 0; i < state.items.size(); ++i) *out << (i ? " " : "") << state.items[i];
  *out << "} current " << state.current;
}

inline State StateOf(List list) {
  const ListSlot& slot = ListTableForTesting()[list];
  State state;
  int index = 0;
  if (slot.Cursor == slot.Head && slot.Head->Next != nullptr) state.current = 0;
  for (ListNode* node = slot.Head->Next; node != nullptr; node = node->Next, ++index) {
    std::int32_t value = 0;
    std::memcpy(&value, ItemOf(node), sizeof value);
    state.items.push_back(value);
    if (node == slot.Cursor) state.current = index + 1;
  }
  return state;
}

// A list of 32-bit items holding `items` in order, with item `current` current.
inline List MakeList(std::initializer_list<std::int32_t> items, int current) {
  const List list = CreateList(sizeof(std::int32_t));
  for (std::int32_t item : items) InsertAfterCurrent(list, &item);
  GoFirst(list);
  for (int i = 0; i < current; ++i) GoNext(list);
  return list;
}

// The message of a failed store test as a death-test pattern.
inline std::string AssertionPattern(const std::string& expression) {
  std::string pattern = "Assertion failed: ";
  for (char c : expression) {
    if (std::strchr("()[]{}.*+?^$|\\", c) != nullptr) pattern += '\\';
    pattern += c;
  }
  return pattern + ", file .*lls\\.cc, line [0-9]+";
}

}  // namespace skyl::lls

#endif  // SKYL_LLS_LLS_TEST_UTIL_H_

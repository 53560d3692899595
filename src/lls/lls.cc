#include "lls/lls.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "lls/lls_internal.h"

namespace skyl::lls {
namespace {

// Process-wide: the table of slots (null until initialised) and its size, the
// bound of every list number. The table only grows.
ListSlot* ListTable = nullptr;
std::uint32_t ListCount = 0;

[[noreturn]] void AssertionFailed(const char* expression, const char* file, int line) {
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
  std::fflush(stderr);
  std::abort();
}

// Unlike assert(), stays on under NDEBUG: a bad list number must never turn
// into a wild read in a release build.
#define SKYL_LLS_ASSERT(condition, text) \
  ((condition) ? static_cast<void>(0) : AssertionFailed(text, __FILE__, __LINE__))

// The test every list operation starts with, before it reads the slot: the
// number must be in the table and name a list in use.
#define SKYL_LLS_CHECK_LIST(list)                                                                 \
  do {                                                                                            \
    SKYL_LLS_ASSERT(static_cast<std::uint32_t>(list) < ListCount, "(unsigned) List < ListCount"); \
    SKYL_LLS_ASSERT(ListTable[list].ItemSize != 0, "ListTable[List].ItemSize != 0");              \
  } while (false)

// Operations that read the current item need one.
#define SKYL_LLS_CHECK_CURRENT(slot) \
  SKYL_LLS_ASSERT((slot).Cursor->Next != nullptr, "Cursor->Next != NULL")

ListNode* NewNode(std::int32_t item_size) {
  unsigned char* block =
      new (std::nothrow) unsigned char[sizeof(ListNode) + static_cast<std::size_t>(item_size)];
  if (block == nullptr) return nullptr;
  return new (block) ListNode{nullptr};
}

void ReleaseNode(ListNode* node) {
  delete[] reinterpret_cast<unsigned char*>(node);
}

void ReleaseChain(ListNode* node) {
  while (node != nullptr) {
    ListNode* next = node->Next;
    ReleaseNode(node);
    node = next;
  }
}

// Makes the slot a new empty list of item_size bytes, or free for item_size
// 0. Releases nothing; on -1 (no memory for the head node) the slot is as it
// was.
int ResetSlot(List list, std::int32_t item_size) {
  ListNode* head = nullptr;
  if (item_size != 0) {
    head = NewNode(item_size);
    if (head == nullptr) return -1;
  }
  ListSlot& slot = ListTable[list];
  slot.Head = head;
  slot.Cursor = head;
  slot.ItemSize = item_size;
  return 0;
}

// The node before `node` on the chain that starts at `head`.
ListNode* NodeBefore(ListNode* head, const ListNode* node) {
  ListNode* walk = head;
  while (walk->Next != node) walk = walk->Next;
  return walk;
}

// A new node holding a copy of the item, or null when there is no memory.
ListNode* NodeWithItem(const ListSlot& slot, const void* item) {
  ListNode* node = NewNode(slot.ItemSize);
  if (node != nullptr) std::memcpy(ItemOf(node), item, static_cast<std::size_t>(slot.ItemSize));
  return node;
}

void LinkAfter(ListNode* before, ListNode* node) {
  node->Next = before->Next;
  before->Next = node;
}

}  // namespace

int InitListTable(std::uint32_t ListCountInit) {
  SKYL_LLS_ASSERT(ListCountInit - 1 <= 20 - 1, "( ListCountInit -1 ) <= 20 -1");
  if (ListTable != nullptr) return 0;
  ListSlot* table = new (std::nothrow) ListSlot[ListCountInit];
  if (table == nullptr) return -1;
  ListTable = table;
  for (ListCount = 0; ListCount < ListCountInit; ++ListCount) {
    ResetSlot(static_cast<List>(ListCount), 0);
  }
  SKYL_LLS_ASSERT(ListCount == ListCountInit, "ListCount == ListCountInit");
  return 0;
}

List CreateList(std::int32_t ItemSize) {
  SKYL_LLS_ASSERT(static_cast<std::uint32_t>(ItemSize) - 1 < 1024 - 1,
                  "(unsigned) ( ItemSize -1 ) < 1024 -1");
  if (ListTable == nullptr && InitListTable(1) != 0) return -1;

  std::uint32_t taken = 0;
  while (taken < ListCount && ListTable[taken].ItemSize != 0) ++taken;
  if (taken == ListCount) {
    // Grow by exactly one slot, which starts free and is the one taken.
    ListSlot* grown = new (std::nothrow) ListSlot[ListCount + 1];
    if (grown == nullptr) return -1;
    std::copy(ListTable, ListTable + ListCount, grown);
    delete[] ListTable;
    ListTable = grown;
    ++ListCount;
  }
  if (ResetSlot(static_cast<List>(taken), ItemSize) != 0) return -1;
  return static_cast<List>(taken);
}

int DeleteList(List list) {
  SKYL_LLS_ASSERT(static_cast<std::uint32_t>(list) < ListCount, "(unsigned) List < ListCount");
  ReleaseChain(ListTable[list].Head);  // null for a free slot: nothing to release
  ResetSlot(list, 0);
  return 0;
}

int VerifyList(List list) {
  if (ListTable == nullptr) return 14;
  if (static_cast<std::uint32_t>(list) >= ListCount) return 13;
  const ListSlot& slot = ListTable[list];
  if (slot.ItemSize == 0) return 12;
  if (slot.Head == nullptr) return 11;
  if (slot.Cursor == nullptr) return 10;
  if (slot.Head->Next == nullptr) return slot.Cursor == slot.Head ? 1 : 4;
  if (slot.Cursor->Next == nullptr) return 9;
  for (const ListNode* walk = slot.Head; walk != nullptr; walk = walk->Next) {
    if (walk == slot.Cursor) return 0;
  }
  return 8;
}

int InsertBeforeCurrent(List list, const void* item) {
  SKYL_LLS_CHECK_LIST(list);
  ListSlot& slot = ListTable[list];
  ListNode* node = NodeWithItem(slot, item);
  if (node == nullptr) return -1;
  LinkAfter(slot.Cursor, node);
  return 0;
}

int InsertAfterCurrent(List list, const void* item) {
  SKYL_LLS_CHECK_LIST(list);
  ListSlot& slot = ListTable[list];
  ListNode* node = NodeWithItem(slot, item);
  if (node == nullptr) return -1;
  if (slot.Cursor->Next != nullptr) slot.Cursor = slot.Cursor->Next;
  LinkAfter(slot.Cursor, node);
  return 0;
}

int InsertAtFront(List list, const void* item) {
  SKYL_LLS_CHECK_LIST(list);
  ListSlot& slot = ListTable[list];
  ListNode* node = NodeWithItem(slot, item);
  if (node == nullptr) return -1;
  LinkAfter(slot.Head, node);
  // A single former item stays current now that it is second; otherwise the
  // cursor keeps its node, which makes the new item current if the first was.
  if (node->Next != nullptr && node->Next->Next == nullptr) slot.Cursor = node;
  return 0;
}

int InsertAtEnd(List list, const void* item) {
  SKYL_LLS_CHECK_LIST(list);
  ListSlot& slot = ListTable[list];
  ListNode* node = NodeWithItem(slot, item);
  if (node == nullptr) return -1;
  ListNode* last = slot.Cursor;  // the cursor is never past the end: walk from it
  while (last->Next != nullptr) last = last->Next;
  last->Next = node;
  return 0;
}

namespace detail {

int InsertLaidOut(List list, Insertion where, const void* item, std::size_t size) {
  // A bad list number is left to the insertion, which reports it as its own.
  if (static_cast<std::uint32_t>(list) < ListCount && ListTable[list].ItemSize != 0) {
    SKYL_LLS_ASSERT(size >= static_cast<std::size_t>(ListTable[list].ItemSize),
                    "ArgumentBytes >= ItemSize");
  }
  switch (where) {
    case Insertion::kBeforeCurrent:
      return InsertBeforeCurrent(list, item);
    case Insertion::kAfterCurrent:
      return InsertAfterCurrent(list, item);
    case Insertion::kAtFront:
      return InsertAtFront(list, item);
    case Insertion::kAtEnd:
      return InsertAtEnd(list, item);
  }
  AssertionFailed("known insertion", __FILE__, __LINE__);
}

}  // namespace detail

void RemoveCurrent(List list) {
  SKYL_LLS_CHECK_LIST(list);
  ListSlot& slot = ListTable[list];
  ListNode* removed = slot.Cursor->Next;
  if (removed == nullptr) return;
  slot.Cursor->Next = removed->Next;
  ReleaseNode(removed);
  if (slot.Cursor->Next != nullptr) return;
  // The last item went: the new last item, if any, becomes current.
  if (slot.Cursor != slot.Head) slot.Cursor = NodeBefore(slot.Head, slot.Cursor);
}

std::int32_t SeekItem(List list, ItemCompare compare, const void* key) {
  SKYL_LLS_CHECK_LIST(list);
  ListSlot& slot = ListTable[list];
  if (slot.Cursor->Next == nullptr) return 2;
  const auto size = static_cast<std::size_t>(slot.ItemSize);
  for (;;) {
    const unsigned char* item = ItemOf(slot.Cursor->Next);
    const std::int32_t r = compare != nullptr ? compare(key, item) : std::memcmp(key, item, size);
    if (r == 0 || slot.Cursor->Next->Next == nullptr) return r;
    slot.Cursor = slot.Cursor->Next;
  }
}

int GoFirst(List list) {
  SKYL_LLS_CHECK_LIST(list);
  ListSlot& slot = ListTable[list];
  slot.Cursor = slot.Head;
  return slot.Head->Next != nullptr ? 1 : 0;
}

int GoLast(List list) {
  SKYL_LLS_CHECK_LIST(list);
  ListSlot& slot = ListTable[list];
  if (slot.Cursor->Next == nullptr) return 0;
  while (slot.Cursor->Next->Next != nullptr) slot.Cursor = slot.Cursor->Next;
  return 1;
}

int GoNext(List list) {
  SKYL_LLS_CHECK_LIST(list);
  ListSlot& slot = ListTable[list];
  if (slot.Cursor->Next == nullptr || slot.Cursor->Next->Next == nullptr) return 0;
  slot.Cursor = slot.Cursor->Next;
  return 1;
}

int GoPrevious(List list) {
  SKYL_LLS_CHECK_LIST(list);
  ListSlot& slot = ListTable[list];
  if (slot.Cursor == slot.Head) return 0;  // also the case of an empty list
  slot.Cursor = NodeBefore(slot.Head, slot.Cursor);
  return 1;
}

std::uint32_t CurrentWord(List list) {
  SKYL_LLS_CHECK_LIST(list);
  const ListSlot& slot = ListTable[list];
  SKYL_LLS_CHECK_CURRENT(slot);
  std::uint32_t word = 0;
  std::memcpy(&word, ItemOf(slot.Cursor->Next),
              std::min(sizeof word, static_cast<std::size_t>(slot.ItemSize)));
  return word;
}

std::int32_t CopyCurrent(List list, void* destination) {
  SKYL_LLS_CHECK_LIST(list);
  const ListSlot& slot = ListTable[list];
  if (destination != nullptr) {
    SKYL_LLS_CHECK_CURRENT(slot);
    std::memcpy(destination, ItemOf(slot.Cursor->Next), static_cast<std::size_t>(slot.ItemSize));
  }
  return slot.ItemSize;
}

void ResetStoreForTesting() {
  for (std::uint32_t i = 0; i < ListCount; ++i) ReleaseChain(ListTable[i].Head);
  delete[] ListTable;
  ListTable = nullptr;
  ListCount = 0;
}

const ListSlot* ListTableForTesting() {
  return ListTable;
}

std::uint32_t ListCountForTesting() {
  return ListCount;
}

ListSlot& SlotForTesting(List list) {
  SKYL_LLS_ASSERT(static_cast<std::uint32_t>(list) < ListCount, "(unsigned) List < ListCount");
  return ListTable[list];
}

}  // namespace skyl::lls

// The list store's real layout, which lls.cc builds on, and hooks for the
// store's own tests. Programs use lls.h; nothing here is part of the store's
// interface.
#ifndef SKYL_LLS_LLS_INTERNAL_H_
#define SKYL_LLS_LLS_INTERNAL_H_

#include <cstdint>

#include "lls/lls.h"

namespace skyl::lls {

// One heap block per node: this link, then the item's ItemSize bytes. The head
// node has the same size; its item bytes are never used.
struct ListNode {
  ListNode* Next;
};

inline unsigned char* ItemOf(ListNode* node) {
  return reinterpret_cast<unsigned char*>(node + 1);
}

// A slot of the table. Cursor is the node before the current item (the head
// node when the first item is current or the list is empty). A free slot has
// ItemSize 0 and null pointers.
struct ListSlot {
  ListNode* Cursor = nullptr;
  ListNode* Head = nullptr;
  std::int32_t ItemSize = 0;
};

// For tests: releases every list and the table, so that the store is as at
// program start (no table, ListCount 0).
void ResetStoreForTesting();

// For tests: the current table (null before initialisation) and its size.
const ListSlot* ListTableForTesting();
std::uint32_t ListCountForTesting();

// For tests that damage a slot on purpose (to exercise VerifyList); the test
// must restore it before the store is reset.
ListSlot& SlotForTesting(List list);

}  // namespace skyl::lls

#endif  // SKYL_LLS_LLS_INTERNAL_H_

// lls: a store of singly linked lists of fixed-size items, each list named by a
// small number and walked with a cursor. Items are copied in and out by value.
#ifndef SKYL_LLS_LLS_H_
#define SKYL_LLS_LLS_H_

#include <cstdint>

namespace skyl::lls {

// A list number as returned by CreateList; -1 when creation failed.
using List = std::int32_t;

// Creates an empty list of items of ItemSize bytes (1 to 1023). Returns its
// number, or -1 when there is no memory.
List CreateList(std::int32_t ItemSize);

// Releases every node of the list and frees its number. Returns 0.
int DeleteList(List list);

// Makes the first item current. Returns 1 if the list has items, else 0.
int GoFirst(List list);

// Makes the next item current and returns 1; returns 0 at the last item.
int GoNext(List list);

// Copies ItemSize bytes of item after the current item; the new item becomes
// current. Returns 0, or -1 when there is no memory (list unchanged).
int InsertAfterCurrent(List list, const void* item);

// Copies the current item to destination (unless null). Returns ItemSize.
std::int32_t CopyCurrent(List list, void* destination);

}  // namespace skyl::lls

#endif  // SKYL_LLS_LLS_H_

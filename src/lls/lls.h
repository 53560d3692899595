// lls: a store of singly linked lists of fixed-size items, each list named by a
// small number and walked with a cursor. Items are copied in and out by value.
//
// Every list has a current item while it holds any item; a new or emptied list
// has none. Every operation that takes a list number first checks it: a number
// that is not below the table size, or that names a deleted list, writes the
// failed test's text, source file and line to standard error and aborts the
// program. These checks stay on in release builds. Lack of memory is never
// fatal: it is reported as -1 and leaves the store as it was.
//
// The store is process-wide state for a single thread; no operation may be
// called while another one is running (a SeekItem callback included).
#ifndef SKYL_LLS_LLS_H_
#define SKYL_LLS_LLS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace skyl::lls {

// A list number as returned by CreateList; -1 when creation failed.
using List = std::int32_t;

// SeekItem's comparison: receives SeekItem's key unchanged and the bytes of the
// item under examination; returns 0 when the item matches.
using ItemCompare = std::int32_t (*)(const void* key, const void* item);

// --- The table of lists ---

// Makes the table with ListCountInit free slots (1 to 20; other values abort).
// Optional: the first CreateList makes a table of one slot. Returns 0 when the
// table exists (made now, or already there, in which case the count has no
// effect), or -1 when there is no memory (the store stays uninitialised).
int InitListTable(std::uint32_t ListCountInit);

// Creates an empty list of items of ItemSize bytes (1 to 1023). Returns its
// number, or -1 when there is no memory.
List CreateList(std::int32_t ItemSize);

// Releases every node of the list and frees its number. Returns 0.
int DeleteList(List list);

// Checks one list's slot and chain without changing anything or aborting.
// Returns 0 for a sound list with items, 1 for a sound empty list, 14 before
// the table exists, 13 for a number out of range, 12 for a free slot, and for a
// damaged list: 11 no head node, 10 no cursor, 9 no current item, 8 cursor off
// the chain, 4 empty list whose cursor is not its head node.
int VerifyList(List list);

// --- Insertion ---
// Each copies the list's ItemSize bytes from item into a new node and returns
// 0, or returns -1 when there is no memory (items and current item unchanged).

// Inserts before the current item (as the only item into an empty list); the
// new item becomes current.
int InsertBeforeCurrent(List list, const void* item);

// Copies ItemSize bytes of item after the current item; the new item becomes
// current. Returns 0, or -1 when there is no memory (list unchanged).
int InsertAfterCurrent(List list, const void* item);

// Inserts as the first item. The current item stays, except: when the first
// item was current (and the list held more than one item) the new item becomes
// current, and in an empty list the new item becomes current.
int InsertAtFront(List list, const void* item);

// Appends as the last item. The current item stays; in an empty list the new
// item becomes current. Walks from the current item to the end.
int InsertAtEnd(List list, const void* item);

namespace detail {

enum class Insertion { kBeforeCurrent, kAfterCurrent, kAtFront, kAtEnd };

// Runs an insertion with an item laid out from trailing arguments; aborts when
// the size bytes at item are fewer than the list's ItemSize.
int InsertLaidOut(List list, Insertion where, const void* item, std::size_t size);

// The width an argument takes in the item: that of the C default argument
// promotions, so an item is laid out as a variadic C call would lay it out.
template <typename T>
auto Promoted(T value) {
  if constexpr (std::is_enum_v<T>) {
    return Promoted(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_integral_v<T> && sizeof(T) < sizeof(std::int32_t)) {
    return static_cast<std::int32_t>(value);
  } else if constexpr (std::is_same_v<T, float>) {
    return static_cast<double>(value);
  } else if constexpr (std::is_null_pointer_v<T>) {
    return static_cast<const void*>(nullptr);
  } else {
    static_assert(std::is_trivially_copyable_v<T>,
                  "an item argument must be a number, a pointer or a trivially copyable struct");
    return value;
  }
}

// Every argument occupies a whole number of 4-byte units.
constexpr std::size_t Units(std::size_t bytes) {
  return (bytes + 3) / 4 * 4;
}

template <typename... Args>
int InsertArgs(List list, Insertion where, Args... args) {
  static_assert(sizeof...(Args) > 0, "an item needs at least one argument");
  constexpr std::size_t kSize = (Units(sizeof(decltype(Promoted(std::declval<Args>())))) + ...);
  std::array<unsigned char, kSize> bytes{};  // padding units read as zero
  std::size_t offset = 0;
  auto place = [&bytes, &offset](const auto& value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    offset += Units(sizeof value);
  };
  (place(Promoted(args)), ...);
  return InsertLaidOut(list, where, bytes.data(), kSize);
}

}  // namespace detail

// The ...Args insertions take the item as trailing arguments rather than a
// pointer: the arguments' bytes in order, integers narrower than 32 bits
// widened to 32 bits, float to double, a struct as its bytes, each padded to a
// multiple of 4 bytes. They must cover at least ItemSize bytes (otherwise the
// program aborts); further bytes are ignored. For a list of 8-byte items,
// InsertAtEndArgs(list, 5, 7) appends the two 32-bit integers 5 and 7. Results
// are those of the plain insertion.
template <typename... Args>
int InsertBeforeCurrentArgs(List list, Args... item) {
  return detail::InsertArgs(list, detail::Insertion::kBeforeCurrent, item...);
}
template <typename... Args>
int InsertAfterCurrentArgs(List list, Args... item) {
  return detail::InsertArgs(list, detail::Insertion::kAfterCurrent, item...);
}
template <typename... Args>
int InsertAtFrontArgs(List list, Args... item) {
  return detail::InsertArgs(list, detail::Insertion::kAtFront, item...);
}
template <typename... Args>
int InsertAtEndArgs(List list, Args... item) {
  return detail::InsertArgs(list, detail::Insertion::kAtEnd, item...);
}

// --- Removal and search ---

// Removes the current item; the item after it becomes current, or the new last
// item when the last one was removed. Does nothing on an empty list.
void RemoveCurrent(List list);

// Searches forward from the current item (not from the first: call GoFirst to
// search the whole list), comparing with compare(key, item) or, when compare is
// null, with the ItemSize bytes at key. Returns 0 with the matching item
// current; 2 for an empty list; otherwise the last comparison's non-zero
// result, with the last item current.
std::int32_t SeekItem(List list, ItemCompare compare, const void* key);

// --- Cursor ---

// Makes the first item current. Returns 1 if the list has items, else 0.
int GoFirst(List list);

// Makes the last item current. Returns 1, or 0 for an empty list. Walks from
// the current item.
int GoLast(List list);

// Makes the next item current and returns 1; returns 0 at the last item.
int GoNext(List list);

// Makes the previous item current and returns 1; returns 0 at the first item
// or on an empty list. Walks from the first item.
int GoPrevious(List list);

// --- Reading the current item ---

// Returns the current item's first 4 bytes as one word in the machine's byte
// order (bytes past a shorter item read as 0). Aborts on an empty list.
std::uint32_t CurrentWord(List list);

// Copies the current item to destination (unless null). Returns ItemSize.
// With a null destination it also answers for an empty list; with a
// destination it aborts on an empty list.
std::int32_t CopyCurrent(List list, void* destination);

}  // namespace skyl::lls

#endif  // SKYL_LLS_LLS_H_

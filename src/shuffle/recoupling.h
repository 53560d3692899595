// The copies of shuffle: each copy recouples the births of the group's n
// members by permutations of its own (shuffle/permutations.h), and writes
// one chart line per member i, in the group's order:
//   times: i's date, place, zone and coordinates, and the standard time of
//          p(i), p a derangement (every member takes another's time);
//   dates: i's standard time, place, zone and coordinates, and the date of
//          p(i), p a derangement;
//   all:   the date of p1(i), the time of p2(i), and the place, zone and
//          coordinates of p3(i): three independent permutations.
// The name is the copy's number, a slash and the name of the member whose
// place the line has ("3/Anna Lind"). Each copy thus holds the group's
// dates, standard times and places, each as often as the group does.
//
// WriteCopies draws the copies' permutations and writes their lines on the
// workers of a queue, through ordered pipelines, and hands the bytes on in
// order on the calling thread: the same bytes however many workers there
// are, its memory that of a few copies' permutations and pieces of text,
// whatever the number of copies.
#ifndef SKYL_SHUFFLE_RECOUPLING_H_
#define SKYL_SHUFFLE_RECOUPLING_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shuffle/chart_list.h"
#include "work/work_queue.h"

namespace skyl::shuffle {

enum class Method { kTimes, kDates, kAll };

// The methods by name, in the order the help lists them.
struct MethodName {
  std::string_view Name;
  Method Value;
};
inline constexpr MethodName kMethods[] = {
    {"times", Method::kTimes}, {"dates", Method::kDates}, {"all", Method::kAll}};

// The method named name exactly; false when there is none.
bool FindMethod(std::string_view name, Method& method);
std::string_view NameOf(Method method);
// "times, dates, all", with separator between.
std::string MethodNames(std::string_view separator);

// The fewest members that a group needs to be recoupled.
inline constexpr std::size_t kFewestMembers = 2;

// One copy's permutations: for each member, whose date, time and place its
// line takes. An empty one keeps each member's own.
struct CopyPermutations {
  std::vector<std::uint32_t> Dates;
  std::vector<std::uint32_t> Times;
  std::vector<std::uint32_t> Places;
};

// Draws copy's permutations of members (at least kFewestMembers, below
// 2^32) under seed. Throws std::bad_alloc.
void DrawCopy(Method method, std::uint64_t seed, std::uint64_t copy, std::size_t members,
              CopyPermutations& drawn);

// Writes the lines of members [begin, end) of copy at out; returns their
// end. At most (end - begin) * births.LineMax() bytes.
char* WriteCopyLines(char* out, const BirthTable& births, const CopyPermutations& drawn,
                     std::uint64_t copy, std::size_t begin, std::size_t end);

// How WriteCopies cuts its work: the members whose lines one job writes,
// and how many jobs of each kind may be under way.
struct CopyTuning {
  std::size_t SliceMembers = 2048;
  std::size_t SliceWindow = 4;
  std::size_t CopyWindow = 2;
};

// Writes copies 1 to copies of births (at least kFewestMembers) by method
// under seed, handing the bytes to write in order. Throws std::bad_alloc.
void WriteCopies(const BirthTable& births, Method method, std::uint64_t seed, std::uint64_t copies,
                 work::WorkQueue& queue, const CopyTuning& tuning,
                 const std::function<void(std::string_view)>& write);

}  // namespace skyl::shuffle

#endif  // SKYL_SHUFFLE_RECOUPLING_H_

#include "shuffle/recoupling.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "shuffle/permutations.h"
#include "work/ordered_pipeline.h"

namespace skyl::shuffle {

bool FindMethod(std::string_view name, Method& method) {
  for (const MethodName& known : kMethods) {
    if (known.Name == name) {
      method = known.Value;
      return true;
    }
  }
  return false;
}

std::string_view NameOf(Method method) {
  for (const MethodName& known : kMethods) {
    if (known.Value == method) return known.Name;
  }
  return "";
}

std::string MethodNames(std::string_view separator) {
  std::string names;
  for (const MethodName& known : kMethods) {
    if (!names.empty()) names += separator;
    names += known.Name;
  }
  return names;
}

void DrawCopy(Method method, std::uint64_t seed, std::uint64_t copy, std::size_t members,
              CopyPermutations& drawn) {
  assert(members >= kFewestMembers && members <= 0xffffffffu);
  const auto draw = [&](std::vector<std::uint32_t>& order, Draw what, bool derange) {
    order.resize(members);
    Generator generator(seed, copy, what);
    derange ? Derange(generator, order) : Shuffle(generator, order);
  };
  drawn.Dates.clear();
  drawn.Times.clear();
  drawn.Places.clear();
  switch (method) {
    case Method::kTimes:
      draw(drawn.Times, Draw::kTimes, true);
      break;
    case Method::kDates:
      draw(drawn.Dates, Draw::kDates, true);
      break;
    case Method::kAll:
      draw(drawn.Dates, Draw::kDates, false);
      draw(drawn.Times, Draw::kTimes, false);
      draw(drawn.Places, Draw::kPlaces, false);
      break;
  }
}

char* WriteCopyLines(char* out, const BirthTable& births, const CopyPermutations& drawn,
                     std::uint64_t copy, std::size_t begin, std::size_t end) {
  // "3/": the copy's number and a slash.
  char prefix[kCopyPrefixMax];
  std::size_t prefix_size = 0;
  {
    char digits[20];
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + copy % 10);
      copy /= 10;
    } while (copy != 0);
    while (count > 0) prefix[prefix_size++] = digits[--count];
    prefix[prefix_size++] = '/';
  }
  const std::string_view name(prefix, prefix_size);
  const auto from = [](const std::vector<std::uint32_t>& order, std::size_t i) {
    return order.empty() ? i : order[i];
  };
  LinePieces line;
  // A permutation's pieces lie anywhere in the table: those of the lines a
  // little ahead are asked for while this one is written.
  constexpr std::size_t kAhead = 16;
  for (std::size_t i = begin; i < end; ++i) {
    if (i + kAhead < end) {
      const std::size_t next = i + kAhead;
      births.Prefetch(from(drawn.Dates, next), from(drawn.Times, next), from(drawn.Places, next));
    }
    births.TakeDate(from(drawn.Dates, i), line);
    births.TakeClock(from(drawn.Times, i), line);
    births.TakePlace(from(drawn.Places, i), line);
    out = WriteChartLine(out, name, line);
  }
  return out;
}

namespace {

// The permutations of one copy, drawn on a worker; a job object keeps the
// room of its permutations for the copies after.
struct CopyJob {
  std::uint64_t Copy = 0;
  CopyPermutations Drawn;
};

// The lines of a run of members of one copy, written on a worker.
struct SliceJob {
  const CopyPermutations* Drawn = nullptr;  // its copy's, in the draws' pipeline
  std::uint64_t Copy = 0;
  std::size_t Begin = 0;
  std::size_t End = 0;
  bool LastOfCopy = false;
  std::string Text;  // the lines in [0, Used)
  std::size_t Used = 0;
};

}  // namespace

void WriteCopies(const BirthTable& births, Method method, std::uint64_t seed, std::uint64_t copies,
                 work::WorkQueue& queue, const CopyTuning& tuning,
                 const std::function<void(std::string_view)>& write) {
  const std::size_t members = births.size();
  work::OrderedPipeline<CopyJob> draws(queue, tuning.CopyWindow, [&](CopyJob& job) {
    DrawCopy(method, seed, job.Copy, members, job.Drawn);
  });
  work::OrderedPipeline<SliceJob> slices(queue, tuning.SliceWindow, [&](SliceJob& job) {
    // Sized for the group's longest lines once; a job object keeps its room.
    const std::size_t room = (job.End - job.Begin) * births.LineMax();
    if (job.Text.size() < room) job.Text.resize(room);
    char* const start = job.Text.data();
    const char* const end = WriteCopyLines(start, births, *job.Drawn, job.Copy, job.Begin, job.End);
    job.Used = static_cast<std::size_t>(end - start);
  });
  // The oldest draws are those of the copies whose slices are under way, a
  // copy's kept until its last slice is written; after them, the copies
  // drawn ahead.
  std::uint64_t drawing = 0;      // copies handed to the draws
  std::size_t being_written = 0;  // copies whose slices are all under way
  const auto draw_ahead = [&] {
    while (drawing < copies && !draws.full()) {
      draws.Prepare().Copy = ++drawing;
      draws.Submit();
    }
  };
  // Hands on the oldest slice's lines; after a copy's last, lets go of its
  // permutations.
  const auto write_oldest = [&] {
    SliceJob& done = slices.Wait();
    write({done.Text.data(), done.Used});
    if (done.LastOfCopy) {
      draws.Pop();
      --being_written;
      draw_ahead();
    }
    slices.Pop();
  };
  const std::size_t slice_members = std::max<std::size_t>(tuning.SliceMembers, 1);
  for (std::uint64_t copy = 1; copy <= copies; ++copy) {
    // A copy is drawn while the draws have room beside those being written.
    while (being_written != 0 && being_written >= draws.window()) write_oldest();
    draw_ahead();
    const CopyPermutations& drawn = draws.Wait(being_written).Drawn;
    ++being_written;
    for (std::size_t begin = 0; begin < members; begin += slice_members) {
      if (slices.full()) write_oldest();
      SliceJob& job = slices.Prepare();
      job.Drawn = &drawn;
      job.Copy = copy;
      job.Begin = begin;
      job.End = std::min(members, begin + slice_members);
      job.LastOfCopy = job.End == members;
      slices.Submit();
    }
  }
  while (slices.size() != 0) write_oldest();
}

}  // namespace skyl::shuffle

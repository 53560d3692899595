/*
 * Turns the kept records of each batch into birth texts and appends them to one table. Step writes
 * only to the Result it is handed; the table and the running count change in Join alone.
 */
#include "shuffle/group_births.h"

#include <cstring>
#include <new>

namespace skyl::shuffle {

void BirthCollector::Step(const datafile::RecordBatch& batch, Result& result) const {
  // Everything in result is reset first, so one that held an earlier batch can be used again.
  result.Births.clear();
  result.Records = batch.size();
  result.Kept = 0;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (!batch.Kept(i)) continue;
    ++result.Kept;
    const chart::ChartDetails* details = batch.DetailsOf(i);
    if (details == nullptr || !UsableBirth(details->Birth)) continue;
    // The length is bounded by the field's size, so a name that fills it without a terminator is
    // not read past its end.
    const char* const name = batch.Records[i].PersonName;
    result.Births.push_back(
        MakeBirthText({name, strnlen(name, chart::kPersonNameMax)}, details->Birth));
  }
}

std::size_t BirthCollector::Join(datafile::RecordBatch&, Result& result) {
  // Tested before anything is added, so a refused batch leaves the table and the count as they
  // were. Subtracting from the limit avoids a sum that could overflow.
  if (result.Births.size() > 0xffffffffu - births_.size()) throw std::bad_alloc();
  for (const BirthText& birth : result.Births) births_.Add(birth);
  kept_ += static_cast<long long>(result.Kept);
  return result.Records;
}

}  // namespace skyl::shuffle

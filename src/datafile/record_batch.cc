/*
 * Runs a batch through the read's steps and its consumer, then passes on the warnings that the
 * join's count lets through.
 */
#include "datafile/record_batch.h"

#include <cstring>

namespace skyl::datafile {

void BatchRun::Step(std::size_t slot, RecordBatch& batch) const {
  for (RecordStep* step : steps_.Steps) step->Mark(batch);
  StepConsumer(slot, batch);
}

bool BatchRun::Join(std::size_t slot, RecordBatch& batch) {
  // Counted before the join, which may swap the batch's Records away.
  const std::size_t records = batch.size();
  for (RecordStep* step : steps_.Steps) step->Settle(batch);
  const std::size_t taken = JoinConsumer(slot, batch);
  if (steps_.Warnings != nullptr) {
    // One pass stops at the record refused, after the warnings before it.
    for (const BatchWarning& warning : batch.Warnings) {
      // With 3 records taken, a warning whose Before is 3 still goes out; one with 4 ends the
      // loop.
      if (warning.Before > taken) break;
      const long long line = batch.LinesBefore + warning.Line;
      if (warning.What == Warning::kPositionOutOfRange) {
        steps_.Warnings->WarnPosition(warning.Planet, line);
      } else if (warning.What == Warning::kDamagedDetail) {
        // The length is bounded because Word may fill its array without a terminator.
        steps_.Warnings->WarnDetail({warning.Word, strnlen(warning.Word, sizeof warning.Word)},
                                    line);
      } else {
        steps_.Warnings->Warn(warning.What, line);
      }
    }
  }
  // A batch that came without its records counts 0 here, so whatever the join took passes.
  return taken >= records;
}

}  // namespace skyl::datafile

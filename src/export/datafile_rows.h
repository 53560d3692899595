// The datafile records that select writes: each record byte for byte as the
// datafile writer makes it (datafile::FormatPersonRecord), so that the output
// is an ordinary datafile. DatafileCopier is a batch consumer that writes the
// records not left out: each batch's step formats them on its worker, where
// the records were just read, and the join hands the bytes to the sink in
// file order, so that the records never travel to the calling thread. With
// unique it leaves out each record that repeats an earlier one written: the
// steps digest the records, and the joins tell the repeats in file order, as
// query::OrderedRepeats would, which cannot for a join that gets no
// records. The copier, its sink and its counts are the calling thread's.
#ifndef SKYL_EXPORT_DATAFILE_ROWS_H_
#define SKYL_EXPORT_DATAFILE_ROWS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_details.h"
#include "chart/person.h"
#include "datafile/record_batch.h"
#include "datafile/record_digest.h"
#include "export/exporter.h"

namespace skyl::exporting {

// Room that one record needs at most.
std::size_t DatafileRecordMax();

// Writes person's record into out, with its detail lines: detail_lines as
// they were read where there are some, else those of details; returns the
// end of what it wrote. out has room for DatafileRecordMax() bytes and
// detail_lines. Any thread.
char* WriteDatafileRecord(char* out, const chart::PersonRecord& person,
                          const chart::ChartDetails* details = nullptr,
                          std::string_view detail_lines = {});

class DatafileCopier {
 public:
  struct Result {
    std::string Text;  // the records kept, formatted, in [0, Used)
    std::size_t Used = 0;
    std::size_t Records = 0;
    std::size_t Kept = 0;  // records not left out by the read's steps
    // With unique, for each record kept: where its text ends, and its digest.
    std::vector<std::size_t> Ends;
    std::vector<datafile::RecordDigest> Digests;
  };
  static constexpr bool kJoinReadsRecords = false;

  explicit DatafileCopier(ByteSink& sink, bool unique = false) : sink_(sink), unique_(unique) {}

  // Both throw std::bad_alloc.
  void Step(const datafile::RecordBatch& batch, Result& result) const;
  std::size_t Join(datafile::RecordBatch& batch, Result& result);

  long long records() const { return records_; }  // handed over
  long long kept() const { return kept_; }        // of those, written

 private:
  ByteSink& sink_;
  bool unique_;
  datafile::DigestSet written_;  // with unique, of every record written
  long long records_ = 0;
  long long kept_ = 0;
};

}  // namespace skyl::exporting

#endif  // SKYL_EXPORT_DATAFILE_ROWS_H_

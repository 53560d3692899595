// skyl: collects planetary positions from Astrolog chart listings into a
// datafile and lists, per planet and sign, the people who have them there.
#include <cstdio>

#include "driver/commands.h"
#include "driver/console.h"

int main(int argc, char* argv[]) {
  if (!skyl::driver::OpenClosedStandardDescriptors()) return 1;
  skyl::driver::WatchStandardOutput();
  const int status = skyl::driver::RunSkyledger(argc, argv, stdout);
  return skyl::driver::FinishStandardOutput(status);
}

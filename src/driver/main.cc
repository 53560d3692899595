// skyl: collects planetary positions from Astrolog chart listings into a
// datafile and lists, per planet and sign, the people who have them there.
#include <cstdio>

#include "driver/commands.h"

int main(int argc, char* argv[]) {
  return skyl::driver::RunSkyledger(argc, argv, stdout);
}

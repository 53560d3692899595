/*
 * Keeps one flag per descriptor; numbers outside 0 to 2 are ignored or answer false.
 */
#include "files/standard_descriptors.h"

namespace skyl::files {
namespace {

bool closed_at_start[3] = {};

}  // namespace

void MarkClosedAtStart(int fd) {
  if (fd >= 0 && fd <= 2) closed_at_start[fd] = true;
}

bool ClosedAtStart(int fd) {
  return fd >= 0 && fd <= 2 && closed_at_start[fd];
}

}  // namespace skyl::files

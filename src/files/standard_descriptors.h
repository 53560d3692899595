// Which of the standard descriptors 0, 1 and 2 were closed when the process
// started (and now stand on /dev/null): data meant for one of them has
// nowhere to go. Written once at start, by the process's owner, before any
// other thread runs; read by any thread after.
#ifndef SKYL_FILES_STANDARD_DESCRIPTORS_H_
#define SKYL_FILES_STANDARD_DESCRIPTORS_H_

namespace skyl::files {

// Records that descriptor fd (0, 1 or 2) was closed at start.
void MarkClosedAtStart(int fd);

// Whether descriptor fd (0, 1 or 2) was closed at start.
bool ClosedAtStart(int fd);

}  // namespace skyl::files

#endif  // SKYL_FILES_STANDARD_DESCRIPTORS_H_

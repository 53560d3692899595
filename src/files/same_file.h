// Telling whether two names or descriptors are one file (the same device and
// inode), so that a command never reads its own output or writes one file
// through two descriptions of it.
#ifndef SKYL_FILES_SAME_FILE_H_
#define SKYL_FILES_SAME_FILE_H_

#include <sys/types.h>

namespace skyl::files {

// The identity of a file, as stat(2) gives it.
struct FileId {
  dev_t Device = 0;
  ino_t Inode = 0;
  bool Known = false;  // false when the file could not be examined
};

// The file that path names, symbolic links followed; unknown when there is
// none or it cannot be examined.
FileId FileIdOfPath(const char* path);
// The file open on fd; unknown when fd is not open.
FileId FileIdOfDescriptor(int fd);

// Whether a and b are known and one file.
bool SameFile(const FileId& a, const FileId& b);

}  // namespace skyl::files

#endif  // SKYL_FILES_SAME_FILE_H_

/*
 * Turns stat results into comparable identities; a failed stat or fstat yields a default FileId,
 * which SameFile matches with nothing, not even with another unknown one.
 */
#include "files/same_file.h"

#include <sys/stat.h>

namespace skyl::files {

namespace {

FileId IdOf(const struct stat& info) {
  return FileId{info.st_dev, info.st_ino, true};
}

}  // namespace

FileId FileIdOfPath(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0 ? IdOf(info) : FileId{};
}

FileId FileIdOfDescriptor(int fd) {
  struct stat info;
  return ::fstat(fd, &info) == 0 ? IdOf(info) : FileId{};
}

bool SameFile(const FileId& a, const FileId& b) {
  return a.Known && b.Known && a.Device == b.Device && a.Inode == b.Inode;
}

}  // namespace skyl::files

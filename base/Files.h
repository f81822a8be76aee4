// Reading files without being led elsewhere, and writing the files only their user may read.
//
// Every descriptor is opened close-on-exec. Errors are the platform's error numbers
// (std::generic_category), plus two of our own meaning: ENODEV "not a regular file" (a folder,
// FIFO, socket or device) and EFBIG "more bytes than the cap allows".
//
// The rules these helpers keep, so that no caller has to repeat them:
//   - a file read or written on the user's behalf is opened without following a symbolic link in
//     its last path element (ELOOP), and without blocking on a FIFO that has no writer;
//   - a private file is created with mode 0600 from the start, never widened afterwards by the
//     umask or by a chmod;
//   - a document is replaced atomically: written to a new file beside it, synced, then renamed
//     over it, so a reader sees the old or the new content and never a part;
//   - private folders are made with mode 0700 and checked to be folders of the effective user.
// The functions keep no state and may be called from any thread.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "base/Result.h"
#include "base/UniqueFd.h"

namespace zorvan::base {

// What to do when the last element of a path is a symbolic link.
enum class LinkRule { refuse, follow };

struct OpenedFile {
  UniqueFd fd;
  struct stat facts {};  // fstat of the open descriptor
};

// Opens `file` read-only and non-blocking. LinkRule::refuse turns a final symbolic link into
// ELOOP. Anything but a regular file is ENODEV.
Result<OpenedFile, std::error_code> openRegularFile(const std::filesystem::path& file,
                                                    LinkRule links = LinkRule::refuse);

// Reads from the descriptor's position to its end. More than `cap` bytes is EFBIG (one byte past
// the cap is read to tell a full file from a longer one, so a file that grows while it is read
// is caught as well). `sizeHint` only sizes the first allocation.
Result<std::string, std::error_code> readToEnd(int fd, std::size_t cap, std::size_t sizeHint = 0);

// openRegularFile, then EFBIG without reading when the file's size is already above `cap`, then
// readToEnd. A size of 0 is only a hint: such a file is still read to its end.
Result<std::string, std::error_code> readRegularFile(const std::filesystem::path& file,
                                                     std::size_t cap,
                                                     LinkRule links = LinkRule::refuse);

// Writes all of `bytes`, repeating after short and interrupted writes.
std::error_code writeAll(int fd, std::string_view bytes);

// Opens `file` (relative to `folderFd` when given) without following a final symbolic link and
// without blocking, creating it with mode 0600 when it is missing. `accessFlags` are the access
// and status flags (O_RDONLY, O_RDWR, O_WRONLY | O_APPEND, ...). Anything but a regular file is
// ENODEV. An existing file keeps its mode and owner: whether they are acceptable is the caller's
// decision (see isPrivateFile).
Result<OpenedFile, std::error_code> openPrivateFile(const std::filesystem::path& file,
                                                    int accessFlags, int folderFd = AT_FDCWD);

// A regular file with exactly one link that belongs to `owner`.
bool isPrivateFile(const struct stat& facts, uid_t owner);

// How writeFileAtomically sets the new file's permission bits.
enum class ModeRule {
  exact,       // exactly `mode`, whatever the process's umask
  underUmask,  // `mode` less the process's umask, as any file the process creates
};

// Replaces `file` with `bytes` atomically. A temporary file in the same folder (".<name>.<random
// hex>") is created exclusively with `mode` and without following links, written, synced and
// renamed over `file`; on any failure it is removed and `file` is left as it was. The folder must
// exist; a symbolic link in place of `file` is replaced, never followed. Returns the error of the
// step that failed (the close and the sync count: they may carry the write's error).
std::error_code writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                    mode_t mode = 0600, ModeRule rule = ModeRule::exact);

// Makes `folder` and its missing parents with `mode` (0700 for a private folder). Existing folders
// (also through a symbolic link) are accepted as they are; an existing path that is not a folder
// is EEXIST, as mkdir reports it.
std::error_code makeFolders(const std::filesystem::path& folder, mode_t mode = 0700);

// Checks the folder itself (lstat): not a symbolic link (ELOOP), a folder (ENOTDIR), owned by the
// effective user (EPERM).
std::error_code checkOwnedFolder(const std::filesystem::path& folder);

// Opens the folder (no final link: ELOOP) and makes checkOwnedFolder's checks on the descriptor,
// so the folder checked is the folder held.
Result<UniqueFd, std::error_code> openOwnedFolder(const std::filesystem::path& folder);

}  // namespace zorvan::base

// Replacing a user's file: the one way every writer of velmora and of the
// console tools puts a file in place.
//
// A regular file is written to a new, uniquely named file beside its
// target, synced, and renamed over the target, so the name always holds
// either the old file or the whole new one. On any failure the temporary
// file is removed, the old file is left as it was and -1 is returned with
// errno telling why (for the caller's one message, file_replace_reason);
// 0 means written.
//
// The temporary file is hidden and named after its target,
// ".TARGET.velmora-XXXXXX". A write that never finished (the program was
// killed) leaves one behind: such files of this user older than a day are
// removed when a later write goes to the same folder.
//
// - A symbolic link is written through: its final target is replaced (a
//   dangling link gets its target created) and the link stays.
// - The old file's mode (and, where the process may set it, its owner) is
//   kept; a new file gets 0666 less the umask.
// - A target without any write bit is refused with EACCES, also for root,
//   as is one that the process may not write.
// - A target that exists and is not a regular file is refused: a folder
//   with EISDIR; a named pipe, socket or device with kReplaceNotRegular,
//   since opening a pipe that no one reads would wait for ever. The one
//   exception is the program's own standard output (/dev/stdout, also when
//   it is a pipe or a terminal), which is written where it is.
// - With kReplaceNew the target must not exist yet: an existing name, even
//   a link, gives EEXIST, also when it appears while the file is written.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>

enum FileReplaceFlags {
  kReplaceDefault = 0,
  kReplaceNew = 1,  // refuse an existing target (EEXIST)
};

// errno for a target that is a named pipe, socket or device.
constexpr int kReplaceNotRegular = ENOTSUP;

// Writes the whole content to `file`. Returns 0, or -1 as soon as a write
// fails, with errno as the failing call left it.
typedef int (*FileWriter)(FILE *file, void *context);

int file_replace(const char *path, FileWriter writer, void *context, int flags);

// The same for content already held in memory.
int file_replace_bytes(const char *path, const void *data, size_t size, int flags);

// What a failure of file_replace with this errno says to the user:
// strerror's text, or "not a regular file" for kReplaceNotRegular.
const char *file_replace_reason(int error);

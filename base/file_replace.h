// Replacing a user's file: the one way every writer of velmora and of the
// console tools puts a file in place.
//
// A regular file is written to a new, uniquely named file beside its
// target, synced, and renamed over the target, so the name always holds
// either the old file or the whole new one. On any failure the temporary
// file is removed, the old file is left as it was and -1 is returned with
// errno telling why (for the caller's one message); 0 means written.
//
// - A symbolic link is written through: its final target is replaced (a
//   dangling link gets its target created) and the link stays.
// - The old file's mode (and, where the process may set it, its owner) is
//   kept; a new file gets 0666 less the umask.
// - A target without any write bit is refused with EACCES, also for root,
//   as is one that the process may not write.
// - A target that exists and is not a regular file (a device such as
//   /dev/null, a pipe, /dev/stdout on a terminal) is opened and written in
//   place: there is nothing to rename over. A folder gives EISDIR.
// - With kReplaceNew the target must not exist yet: an existing name, even
//   a link, gives EEXIST, also when it appears while the file is written.
#pragma once

#include <cstddef>
#include <cstdio>

enum FileReplaceFlags {
  kReplaceDefault = 0,
  kReplaceNew = 1,  // refuse an existing target (EEXIST)
};

// Writes the whole content to `file`. Returns 0, or -1 as soon as a write
// fails, with errno as the failing call left it.
typedef int (*FileWriter)(FILE *file, void *context);

int file_replace(const char *path, FileWriter writer, void *context, int flags);

// The same for content already held in memory.
int file_replace_bytes(const char *path, const void *data, size_t size, int flags);

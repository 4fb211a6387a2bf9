// Writing a whole file safely: the text goes to a temporary file beside the
// target, which is then renamed over it, so the target is either the old
// file or the complete new one. 1 on success, 0 on failure (errno set).
#pragma once

#include <string>

int file_replace(const char *path, const std::string &text);

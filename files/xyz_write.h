// Writing the model as an XYZ file: the number of visible atoms, a comment
// line, then one line per visible atom: element symbol and x, y, z in
// Angstrom at the current positions. xyz_write returns 1 when the file was
// written, 0 otherwise (errno set).
#pragma once

#include <string>

std::string xyz_compose(const char *comment);
int xyz_write(const char *path, const char *comment);

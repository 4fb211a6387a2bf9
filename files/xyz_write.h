// Writing the model as an XYZ file: the number of visible atoms, a comment
// line (the document's title), then one line per visible atom: element
// symbol and x, y, z in Angstrom at the current positions.
#pragma once


struct Document;
struct FileResult;
struct TextSink;

FileResult xyz_write(const Document &doc, const TextSink &sink);
// The same into the file at path, replaced whole or not at all.
FileResult xyz_write(const Document &doc, const char *path);

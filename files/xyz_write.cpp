// XYZ writer.
#include "files/xyz_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/file_replace.h"
#include "files/document.h"
#include "files/text_sink.h"
#include "model/elements.h"
#include "model/model.h"

FileResult xyz_write(const Document &doc, const TextSink &sink) {
  const ModelTables &m = doc.model;
  TextBlocks out(sink);
  int count = 0;
  // The count line comes before the atoms, so visible atoms are counted first; the loop below
  // skips exactly the same hidden atoms, so the count matches the lines written.
  for (int i = 0; i < m.atoms.count; i++) count += !m.atoms.items[i].hidden;
  out.line(std::to_string(count).c_str());
  // The comment is one line by definition of the format.
  std::string comment;
  // Line breaks in the title become blanks so the comment stays on the second line.
  for (const char *p = doc.header.title; *p; p++) comment += *p == '\n' || *p == '\r' ? ' ' : *p;
  out.line(comment.c_str(), comment.size());
  char line[96];
  for (int i = 0; i < m.atoms.count; i++) {
    const Atom &a = m.atoms.items[i];
    if (a.hidden) continue;
    int element = element_of_atom(m, i);
    // Element 0 has no symbol; "X" is the usual dummy atom.
    const char *symbol = element > 0 ? g_elements.entries[element].symbol : "X";
    // "%-2s %12.5f %12.5f %12.5f": symbol, x, y, z
    int n = snprintf(line, sizeof line, "%-2s %12.5f %12.5f %12.5f", symbol, a.pos.x, a.pos.y, a.pos.z);
    // "%-2s" pads a one-letter symbol to two columns, and each coordinate takes 12 columns with 5
    // decimals, so 1.5 becomes "     1.50000".
    out.line(line, (size_t)n);
  }
  // A failed hand-over is reported here with the errno that finish restores.
  if (!out.finish()) return {false, strerror(errno)};
  return {};
}

FileResult xyz_write(const Document &doc, const char *path) {
  FileWriter write = [](FILE *file, void *context) {
    // The document travels through the void context, and failure reaches file_replace as -1.
    return xyz_write(*static_cast<const Document *>(context), stream_sink(file)).ok ? 0 : -1;
  };
  if (file_replace(path, write, const_cast<Document *>(&doc), kReplaceDefault) == 0) return {};
  // errno is saved before file_replace_reason runs and set again afterwards, so the caller sees
  // the failure's own code.
  int error = errno;
  FileResult result{false, file_replace_reason(error)};
  errno = error;
  return result;
}

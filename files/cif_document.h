// Reading a CIF file (plain or gzip-compressed) into a gemmi document, for
// the crystal reader (small files; the mmCIF reader drives the same grammar
// with actions of its own and keeps no document). gemmi reports trouble by
// throwing; this boundary catches everything and answers with a FileResult
// instead.
//
// Real files are taken as they come: a data name that repeats keeps its
// first value (gemmi's lookups find the first item), and a data name
// without a value is read as empty rather than refused.
#pragma once

#include <string>

#include <gemmi/cifdoc.hpp>

struct FileResult;
// ok when the file was read into *doc; not ok with the reason (one line)
// otherwise.
FileResult cif_document_read(const char *path, gemmi::cif::Document *doc);

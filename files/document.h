// A structure as a value: the model tables, the FEFF header with its kept
// cards, what the last read left out, and the file it came from. Writers
// take a const Document and a sink (files/text_sink.h); readers and
// writers answer with a FileResult.
#pragma once

#include <string>
#include <vector>

#include "files/crystal.h"
#include "files/inp.h"
#include "files/mmcif.h"
#include "files/pdb.h"
#include "model/model.h"

// ok, or not with the reason in one line (strerror's text for a system
// call that failed, else the reader's or writer's own words).
struct FileResult {
  bool ok = true;
  std::string reason;
};

// What the readers left out or added, for the start-up messages.
struct ReadReports {
  PdbReadReport pdb{};
  InpReadReport inp{};
  MmcifReadReport mmcif{};
  std::vector<std::string> crystal_notes;
  int crystal_sites_skipped = 0;
};

struct Document {
  ModelTables model;
  InpHeader header{};
  ReadReports reports;
  std::string path; // the file it was read from; "" when made here
};

// The document of the window program and of a batch run: g_model,
// g_inp_header and the read reports are its parts.
extern Document g_document;

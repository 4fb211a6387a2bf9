// The site list of a crystal as the user chooses the absorbing site from
// it: per site its element, the name -central and the site dialog take
// (LABEL, or LABEL#N for a repeated label), its multiplicity (positions in
// the unit cell after the symmetry images are merged), its occupancy and
// its fractional coordinates, the numbers as the file writes them.
#pragma once

#include <string>
#include <vector>

#include "files/crystal.h"

struct CrystalSiteRow {
  std::string element;      // symbol, "?" when the file names none
  std::string name;         // as crystal_site_name gives it
  int multiplicity;
  std::string occupancy;    // as written; "1" when the file has no occupancy
  std::string fract[3];     // as written, s.u. in parentheses kept
};

std::vector<CrystalSiteRow> crystal_site_rows(const CrystalData &data);

// The rows as text in aligned columns: a header line, then one line per
// site, numbered from 1 as the dialog takes a site's number.
struct CrystalSiteTable {
  std::string header;
  std::vector<std::string> lines;
  std::vector<std::string> names; // per line, the site's name
};

CrystalSiteTable crystal_site_table(const CrystalData &data);

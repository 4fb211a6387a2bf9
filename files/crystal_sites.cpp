// The site list of a crystal (see crystal_sites.h).
#include "files/crystal_sites.h"

#include <algorithm>
#include <cstdio>

#include "model/elements.h"

namespace {

// A number as written, or from its value when the file gave no text.
std::string written(const std::string &text, double value) {
  // The file's own text is kept as it is, uncertainty included; only a site without it is
  // formatted, at six significant digits, so 1/3 becomes "0.333333".
  if (!text.empty()) return text;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", value);
  return buffer;
}

// Text at or beyond width comes back whole, never cut. With right true the blanks go in front,
// which aligns numbers on their last digit.
std::string padded(const std::string &text, size_t width, bool right) {
  if (text.size() >= width) return text;
  std::string fill(width - text.size(), ' ');
  return right ? fill + text : text + fill;
}

// Coordinates line up on their first digit: a value without a sign gets a
// blank where another has its minus.
std::string signed_column(const std::string &text, bool any_negative) {
  // Applies only when the column has a negative entry somewhere: in a column holding "-0.25",
  // "0.5" becomes " 0.5". An empty text also gets the blank.
  return any_negative && (text.empty() || text[0] != '-') ? " " + text : text;
}

} // namespace

// One row per site, in the sites' order, so row i and multiplicity[i] describe the same site.
std::vector<CrystalSiteRow> crystal_site_rows(const CrystalData &data) {
  std::vector<CrystalSiteRow> rows;
  std::vector<int> multiplicity = crystal_site_multiplicities(data);
  for (size_t i = 0; i < data.sites.size(); i++) {
    const CrystalSite &s = data.sites[i];
    CrystalSiteRow r;
    // Only an atomic number inside the elements table gives a symbol; 0 (unknown) or anything out
    // of range shows "?".
    r.element = s.element > 0 && s.element < kElementCount ? g_elements.entries[s.element].symbol : "?";
    r.name = crystal_site_name(data, (int)i);
    r.multiplicity = multiplicity[i];
    r.occupancy = s.occupancy_text.empty() ? "1" : s.occupancy_text;
    for (int k = 0; k < 3; k++) r.fract[k] = written(s.fract_text[k], s.fract[k]);
    rows.push_back(r);
  }
  return rows;
}

CrystalSiteTable crystal_site_table(const CrystalData &data) {
  std::vector<CrystalSiteRow> rows = crystal_site_rows(data);
  std::vector<std::string> mult;
  bool negative[3] = {false, false, false};
  for (const CrystalSiteRow &r : rows) {
    mult.push_back(std::to_string(r.multiplicity));
    // A column counts as signed when any written coordinate in it starts with '-'. The flag is
    // needed before any width is measured.
    for (int k = 0; k < 3; k++) negative[k] = negative[k] || (!r.fract[k].empty() && r.fract[k][0] == '-');
  }
  // Column widths: the widest entry or the heading.
  size_t w_number = std::to_string(rows.size()).size(), w_element = 2, w_name = 4, w_mult = 4, w_occ = 3;
  // The widths start at the heading lengths, so a heading is never cut. The number column is as
  // wide as the row count: 12 sites give 2.
  size_t w_fract[3] = {1, 1, 1};
  for (size_t i = 0; i < rows.size(); i++) {
    const CrystalSiteRow &r = rows[i];
    w_element = std::max(w_element, r.element.size());
    w_name = std::max(w_name, r.name.size());
    w_mult = std::max(w_mult, mult[i].size());
    w_occ = std::max(w_occ, r.occupancy.size());
    // The width is measured after the blank for a sign is added, so the header and every line pad
    // to the same size.
    for (int k = 0; k < 3; k++) w_fract[k] = std::max(w_fract[k], signed_column(r.fract[k], negative[k]).size());
  }
  const char *axis[3] = {"x", "y", "z"};
  auto line = [&](const std::string &n, const std::string &el, const std::string &name, const std::string &m,
                  const std::string &occ, const std::string f[3]) {
    std::string text = padded(n, w_number, true) + "  " + padded(el, w_element, false) + "  " + padded(name, w_name, false) +
                       "  " + padded(m, w_mult, true) + "  " + padded(occ, w_occ, false);
    for (int k = 0; k < 3; k++) text += "  " + padded(f[k], w_fract[k], false);
    // The last column is padded on the left-justified side, so this removes the blanks it leaves
    // at the end of each line.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  };
  CrystalSiteTable table;
  std::string heads[3];
  // The axis headings take the same sign blank as their column, so "x" sits over the first digit.
  for (int k = 0; k < 3; k++) heads[k] = signed_column(axis[k], negative[k]);
  table.header = line("#", "El", "Site", "Mult", "Occ", heads);
  for (size_t i = 0; i < rows.size(); i++) {
    const CrystalSiteRow &r = rows[i];
    std::string f[3];
    for (int k = 0; k < 3; k++) f[k] = signed_column(r.fract[k], negative[k]);
    // Lines are numbered from 1. names keeps the same order, so line i maps to names[i].
    table.lines.push_back(line(std::to_string(i + 1), r.element, r.name, mult[i], r.occupancy, f));
    table.names.push_back(r.name);
  }
  return table;
}

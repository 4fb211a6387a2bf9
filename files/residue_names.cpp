// Residue name lists shared by the structure readers.
#include "files/residue_names.h"

#include <cstring>

namespace {

// Water as the archives and the simulation packages name it.
const char *const kWaterNames[] = {"HOH", "WAT", "H2O", "DOD", "TIP", "TIP3", "TIP4", "T3P", "T4P", "SPC", "SOL"};

// Amino acids (with the force-field names of their protonation states),
// nucleotides of RNA and DNA. Selenomethionine (MSE) is left out on
// purpose: its SE would read as sulfur.
const char *const kFirstLetterNames[] = {
    "ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "ILE", "LEU", "LYS", "MET", "SER", "THR",
    "VAL", "ASX", "GLX", "PRO", "HIS", "PHE", "TYR", "TRP", "HSD", "HSE", "HSP", "HID", "HIE", "HIP",
    "CYX", "CYM", "ASH", "GLH", "LYN", "A",   "C",   "G",   "U",   "T",   "I",   "DA",  "DC",  "DG",
    "DT",  "DU",  "DI",  "ADE", "CYT", "GUA", "URA", "THY", "RA",  "RC",  "RG",  "RU"};

bool in_list(const char *name, const char *const *list, size_t count) {
  for (size_t i = 0; i < count; i++)
    if (strcmp(name, list[i]) == 0) return true;
  return false;
}

} // namespace

bool residue_is_water(const char *name) {
  return in_list(name, kWaterNames, sizeof kWaterNames / sizeof kWaterNames[0]);
}

bool residue_names_by_first_letter(const char *name) {
  return residue_is_water(name) ||
         in_list(name, kFirstLetterNames, sizeof kFirstLetterNames / sizeof kFirstLetterNames[0]);
}

void pdb_residue_name(const char *line, char *out) {
  int n = 0;
  for (int i = 17; i < 20; i++)
    if (line[i] != ' ') out[n++] = line[i];
  if (line[20] != ' ' && line[21] == ' ') out[n++] = line[20];
  out[n] = '\0';
}

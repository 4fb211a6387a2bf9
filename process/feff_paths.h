// The path files of a FEFF run, saved with its chi.dat: FEFF writes one
// feffNNNN.dat per scattering path and lists them in files.dat (and the
// path list in list.dat); a user who takes chi.dat elsewhere to fit it
// needs them beside it, under their own names, since files.dat names them.
#pragma once

#include <string>
#include <vector>

// The names in folder that belong with the run's chi.dat: feffNNNN.dat
// (four or more digits), files.dat and list.dat, in name order; none for a
// folder that cannot be read.
std::vector<std::string> feff_path_files(const char *folder);
// Where they go for a chi.dat saved as chi_path: the folder "STEM-paths"
// beside it, STEM being its name without the last extension
// ("/data/cu_fit.dat" -> "/data/cu_fit-paths"), which can never be the
// chi file's own name.
std::string feff_paths_folder(const char *chi_path);
// Copies the path files of run_folder into feff_paths_folder(chi_path)
// (made when missing), each replaced whole or not at all. Returns the
// number copied, or -1 with errno at the first failure and *failed naming
// the file or folder that could not be written. Nothing is made when the
// run has no path files.
int feff_save_path_files(const char *run_folder, const char *chi_path, std::string *failed);

// Reusing a FEFF run's potentials and phase shifts for a slightly moved
// geometry. FEFF's time goes mostly to the phase shifts and the path
// search; the potentials and phase shifts change little when atoms move by
// a few hundredths of an angstrom, so a run of the moved geometry can take
// them from an earlier full run (its "base" folder) and compute only the
// paths, their scattering amplitudes and chi.
//
// Measured with feff8l on the zinc-imidazole example (one Zn-N length
// changed): the largest difference in k^2 chi(k) between a reused and a
// full run, over k 3-12 1/A and relative to the largest |k^2 chi|, is 0.011
// at 0.01 A, 0.030 at 0.05 A and 0.060 at 0.1 A; the move itself changes
// chi by 0.027, 0.118 and 0.208. The reused run spends about two thirds of
// the full run's processor time. The difference is about half of what the
// move does to chi, so a reused run stands for the moved geometry only
// within kFeffReuseTolerance, and a derivative taken from reused runs
// misses the part that comes from the potentials.
#pragma once

#include <string>

// Largest displacement of any atom from the base geometry for which a
// reused run is taken (angstroms).
constexpr double kFeffReuseMaxMove = 0.05;
// What a reused run may differ from a full one within that move: largest
// |k^2 chi| difference over k 3-12 1/A, relative to the largest |k^2 chi|.
constexpr double kFeffReuseTolerance = 0.04;

// The files of a full run that a reused run reads instead of computing.
constexpr const char *kFeffReusedFiles[] = {"pot.pad", "phase.pad", "xsect.json"};

// FEFF input text with the CONTROL card set to skip the potentials and the
// phase shifts ("CONTROL 0 0 1 1 1 1"): every CONTROL card before END is
// replaced, and one is added at the top when there is none.
std::string feff_reuse_input(const std::string &input);

// Prepares folder (made when missing) for a run of the geometry in input
// (FEFF input text) that takes the potentials and phase shifts of the full
// run in base: copies kFeffReusedFiles from base and writes feff.inp from
// feff_reuse_input. Returns false with the reason when base lacks one of
// the files or a file cannot be written.
bool feff_reuse_prepare(const std::string &base, const std::string &folder, const std::string &input,
                        std::string *reason);

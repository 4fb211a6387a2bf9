// Cutting a FEFF cluster out of a protein around one atom: the chosen atom
// becomes the only atom of the central potential (ipot 0) and the origin,
// and only the atoms near it stay. Used by the batch command line
// (-central=SELECTOR -radius=R) and by the window's "Cluster Around Atom…".
#pragma once

#include <string>

struct ModelTables;

// The atom a selector names: "CHAIN/RESNUM/NAME" (A/301/ZN, LGG/500/ZN,
// A/52A/CA with an insertion code), "RESNUM/NAME" for residues without a
// chain, or an atom name alone when exactly one visible atom carries it.
// Names compare without their blanks. -1 with *why (one line) when no atom
// or more than one fits.
int atom_find_by_selector(const ModelTables &m, const char *selector, std::string *why);

// Keeps the atoms within radius (Angstrom) of atom: whole residue groups
// (named as the readers name residues) that have any atom within it, and
// the atoms of other groups alone; with single_atoms every atom alone.
// Atoms not kept are deleted, restricted ones too (those kept stay
// restricted).
// The atom gets a new central potential of its element and is moved to the
// origin with the rest; the model is renumbered.
// Returns the number of atoms kept, or -1 (nothing changed) for an atom or
// radius that cannot be used.
int cluster_cut(ModelTables &m, int atom, double radius, bool single_atoms);

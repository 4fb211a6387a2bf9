// Crystal structures (small-molecule and inorganic CIF files, plain or
// gzip-compressed) turned into a FEFF cluster around one absorbing site.
//
// Reading takes the cell, the symmetry operators and the asymmetric unit
// (through gemmi). The operators come from the file's own operator loop
// (_symmetry_equiv_pos_as_xyz or _space_group_symop_operation_xyz), and
// from the space-group name or number only when the file has no loop; a
// file with neither is refused. Building expands the asymmetric unit to the
// unit cell (images of one site closer than 0.02 Angstrom are one atom),
// keeps the majority occupant where sites share a position, and cuts the
// atoms within a radius of the absorber, which sits at the origin and alone
// uses the central potential (ipot 0).
//
// Reading answers with a FileResult (files/document.h); the site lookup
// returns the site, or -1 with one line in *why.
#pragma once

#include <string>
#include <vector>

struct CrystalSite {
  std::string label;
  int occurrence;    // 1 for the first site of its label, 2 for the second, ...
  int element;       // atomic number, 0 when unknown
  double occupancy;
  double fract[3];
  // As written in the file (s.u. in parentheses kept); the occupancy is
  // empty when the file has no occupancy column.
  std::string fract_text[3] = {};
  std::string occupancy_text = {};
};

struct CrystalData {
  double cell[6];          // a, b, c (Angstrom), alpha, beta, gamma (degrees)
  double orth[3][3];       // fractional -> Cartesian
  double frac[3][3];       // Cartesian -> fractional
  std::vector<CrystalSite> sites;
  // Symmetry operators x' = R x + t, in fractional coordinates.
  struct Operator {
    double rot[3][3];
    double tran[3];
  };
  std::vector<Operator> operators;
  int operators_from_loop; // 1: the file's loop; 0: the space-group name/number
  std::string space_group; // as the file names it
  // Sites left out for want of coordinates, and a note on each.
  int sites_skipped = 0;
  std::vector<std::string> notes;
};

// One atom of a cluster: position relative to the absorber (Angstrom).
struct ClusterAtom {
  int site;         // index into CrystalData::sites
  double pos[3];
  double distance;
};

struct CrystalCluster {
  std::vector<ClusterAtom> atoms; // the absorber first, then by distance
  int cell_atoms;                 // atoms of one unit cell after merging
  std::vector<std::string> notes; // what was decided (shared positions, ...)
};

struct Document;
struct FileResult;

// Reads the first data block with atom sites into data: ok, or not with the
// reason (one line).
FileResult crystal_parse(const char *path, CrystalData &data);

// The site for a selector "LABEL" or "LABEL#N" (N-th site of a label that
// repeats); an empty selector picks the first site. -1 with *why when none,
// or when a plain LABEL is carried by several sites (the choices listed).
int crystal_find_site(const CrystalData &data, const std::string &selector, std::string *why);

// "LABEL" for a unique label, "LABEL#N" for a repeated one: the text the
// site dialog lists and crystal_find_site takes.
std::string crystal_site_name(const CrystalData &data, int site);

// The atoms of one unit cell after images that fall together are merged.
int crystal_cell_atom_count(const CrystalData &data);

// Per site, its positions in one unit cell: the symmetry images of the
// site after images that fall together are merged (a site on a special
// position has fewer than there are operators). A position shared with
// another site (partial occupancy) counts for each of them.
std::vector<int> crystal_site_multiplicities(const CrystalData &data);

// The atoms within radius (Angstrom) of the absorbing site.
void crystal_cluster(const CrystalData &data, int absorber, double radius, CrystalCluster *cluster);

// Fills doc's (empty) model with the cluster: potential 0 (central) for the
// absorber alone, then one potential per element or, with per_site, per
// site label; one group per site label; a FEFF header naming the file, the
// cell, the absorber and the notes.
void crystal_fill_model(const CrystalData &data, const CrystalCluster &cluster, int absorber, double radius,
                        int per_site, const char *path, Document &doc);

struct CrystalReadOptions {
  std::string central;  // the absorbing site's selector ("" for the first site)
  double radius = 6.0;  // of the cluster, Angstrom
  bool per_site = false; // potentials per site label rather than per element
};
// All of the above for one file into doc: ok, or not with the reason (one
// line). doc.reports.crystal_notes gets the notes (those of the cluster are
// also written as FEFF comment lines) and doc.reports.crystal_sites_skipped
// the sites left out for want of coordinates.
FileResult crystal_read(const char *path, const CrystalReadOptions &options, Document &doc);

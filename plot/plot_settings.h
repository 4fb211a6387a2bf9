// The plot window's settings that outlive a session: the transform (plain
// or windowed), its window shape and range, the R range of the R-factor,
// the k-weight and Rmax. They are kept in a small text file,
// $XDG_CONFIG_HOME/velmora/plot.conf (~/.config/velmora/plot.conf without
// the variable), one "name value" per line, '#' starting a comment:
//
//   transform windowed      (plain | windowed)
//   window kaiser           (hanning | kaiser)
//   kmin 3
//   kmax 12                 (0 = the data's last k)
//   dk 1
//   rfit 1 3                (R-factor range in R, Angstrom)
//   kweight 2
//   rmax 8
//
// The file is read at start-up and written after each choice the user
// makes, whole or not at all. A file that cannot be read as a whole (a
// line that is no setting, a value out of range) is ignored with one
// message on stderr, and the defaults hold; names the program does not
// know are passed over, so that a newer file still reads.
#pragma once

#include <string>

struct PlotState;

struct PlotSettings {
  int windowed = 0;     // 0 plain, 1 windowed
  int kaiser = 0;       // 0 Hanning, 1 Kaiser-Bessel
  float kmin = 2.0f, kmax = 0.0f, dk = 1.0f;
  float rfit_min = 1.0f, rfit_max = 3.0f;
  int kweight = 3;
  float rmax = 6.1f;
};

// The settings file's path from the environment ("" when neither
// XDG_CONFIG_HOME nor HOME is set).
std::string plot_settings_default_path();

// Parses the text of a settings file into *out (starting from the
// defaults). 0, or -1 with *why naming the line and the fault.
int plot_settings_parse(const std::string &text, PlotSettings *out, std::string *why);
// The text the file holds for s.
std::string plot_settings_text(const PlotSettings &s);

// The settings in use now (transform, R fit range, k-weight, Rmax).
PlotSettings plot_settings_current();
// Applies s: rebuilds every curve and plot's kept fits.
void plot_settings_apply(PlotState &plot, const PlotSettings &s);

// Start-up: applies the file at path when it exists and reads. A file that does not read gives one
// line on stderr and changes nothing. Returns 0 when applied, 1 when there
// was no file, -1 when it was ignored.
int plot_settings_load(PlotState &plot, const std::string &path);
// Writes the settings in use to path (nothing for ""); makes the folder. 0,
// or -1 with one line on stderr.
int plot_settings_save(const std::string &path);

# The FEFF input fixtures on which feff8l takes a minute or more (measured
# 75-275 s each on a loaded 8-core machine): run_feff_chi_long.sh runs them,
# run_feff_chi.sh the others.
feff_chi_slow=(
  feff85_Copper_withSCF.inp
  feff85_UO2_withSCF.inp
  feff85_bromoadamantane_withSCF.inp
  feff85_LCO-perp_withSCF.inp
  feff85_legacy_example_531atoms.inp
)

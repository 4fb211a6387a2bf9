#!/usr/bin/env bash
# As run_feff_chi.sh, for the FEFF input fixtures on which feff8l takes a
# minute or more (self-consistent potentials, large clusters).
#   run_feff_chi_long.sh BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/feff_chi_lists.sh"
. "$(dirname "$0")/feff_chi.sh" "${feff_chi_slow[@]/#/$fixtures/feffinp/}"
exit $failed

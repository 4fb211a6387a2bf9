#!/usr/bin/env bash
# FEFF computes the same chi(k) from a FEFF input saved by velmora (no edit)
# as from the original, for the FEFF input fixtures that feff8l runs in
# seconds; the slow ones are in run_feff_chi_long.sh.
#   run_feff_chi.sh BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/feff_chi_lists.sh"
quick=()
for input in "$fixtures"/feffinp/*.inp; do
  slow=0
  for name in "${feff_chi_slow[@]}"; do [ "$(basename "$input")" = "$name" ] && slow=1; done
  [ $slow -eq 0 ] && quick+=("$input")
done
. "$(dirname "$0")/feff_chi.sh" "${quick[@]}"
exit $failed

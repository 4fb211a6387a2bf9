#!/usr/bin/env bash
# A data file that is not chi(k), named on the command line: velmora says
# why on the plot window's file line and on stderr, and plots nothing of it
# (a mu(E) scan once showed its energies as k).
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"
cp "$FIXTURES/chi/ifeffit_cu10k_mu.dat" cu10k.dat
gui_start "$SRC/tests/gui/data/plane.inp" cu10k.dat
gui_wait '^drawn\tplot\t' 1 || gui_fail "the plot window was not drawn"
# The plot window's file line says it (as far as the bar has room), stderr
# in full.
case "$(gui_status 5)" in "cu10k.dat line 18: looks like mu(E)"*) ;; *) gui_fail "file line: '$(gui_status 5)'" ;; esac
grep -qxF "velmora: cu10k.dat line 18: looks like mu(E): energies 8,786-11,362 eV; chi(k) is wanted, k in 0-30 1/A" "$OUT" || gui_fail "stderr: $(cat "$OUT")"
# Nothing of the scan is drawn: the k panel spans no energies.
xmax=$(grep -P '^plotrange\t0\t' "$TRACE" | tail -n1 | cut -f4)
awk -v x="$xmax" 'BEGIN { exit !(x < 100) }' || gui_fail "the k panel spans up to $xmax"
gui_alive || gui_fail "velmora ended"
echo "data_refused: ok"

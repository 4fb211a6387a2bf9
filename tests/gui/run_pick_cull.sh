#!/usr/bin/env bash
# A pick casts a ray through the grid of cells, testing only the objects
# near the ray, and a redraw draws only what can be in view; both must give
# exactly what testing or drawing the whole model gives. velmora's timing
# hook compares picks at atoms, along bonds and in empty space, and the
# redrawn pixels, in every render mode, with "Select Bonds" off, and zoomed
# in so that part of the model is outside. Every ray pick is also compared
# with GL's selection-mode pick: they may differ only within a pixel and a
# half of an outline ("select_unexplained" on the line before must be 0).
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"
check() {
  local file=$1 mode=$2 off=$3 zoom=${4:-0} line
  VELMORA_VIEW_BENCH=6 VELMORA_VIEW_BENCH_MODE=$mode VELMORA_VIEW_BENCH_BONDS_OFF=$off \
    VELMORA_VIEW_BENCH_ZOOM=$zoom \
    timeout "$GUI_PATIENCE" "$VELMORA" "$file" >"$SCRATCH/lines" 2>"$SCRATCH/err"
  line=$(tail -n1 "$SCRATCH/lines")
  # Both pictures show the same atoms in the same colours at their centres
  # (a few centres sit on an outline, where polygons and exact shapes part).
  awk -v want="${VELMORA_GL:-impostor}" '
    / select_unexplained=0 / && $1 == "render=" want {
      for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
      if (v["centre_diffs"] <= 0.02 * v["centres"]) ok = 1
    }
    END { exit ok ? 0 : 1 }' "$SCRATCH/lines" ||
    gui_fail "$file mode $mode bonds off $off: $(cat "$SCRATCH/lines") $(head -n5 "$SCRATCH/err")"
  case "$line" in
    *" hits=0 "*) gui_fail "$file mode $mode: nothing hit ($line)" ;;
    *" mismatches=0 image_diffs=0") ;;
    *) gui_fail "$file mode $mode bonds off $off: $line $(head -n5 "$SCRATCH/err")" ;;
  esac
}
# Under the sanitizers (slow, and run beside many other tests) a few cases
# cover the same code: halves, thin sticks, and a view the model overfills.
if grep -q '^VELMORA_SANITIZE:BOOL=ON' "$BUILD/CMakeCache.txt" 2>/dev/null; then
  check "$FIXTURES/pdb/2dsx_rubredoxin_FeCys4.pdb" 2 1
  check "$FIXTURES/pdb/2dsx_rubredoxin_FeCys4.pdb" 0 0
  check "$FIXTURES/pdb/2dsx_rubredoxin_FeCys4.pdb" 2 0 40
  VELMORA_GL=fixed check "$FIXTURES/pdb/2dsx_rubredoxin_FeCys4.pdb" 2 0
  echo "pick_cull: ok"
  exit 0
fi
for mode in 2 0 1 3 4 5; do check "$FIXTURES/pdb/2dsx_rubredoxin_FeCys4.pdb" $mode 0; done
for mode in 6 7; do check "$FIXTURES/pdb/2dsx_rubredoxin_FeCys4.pdb" $mode 1; done
check "$FIXTURES/feffinp/feff85_legacy_example_531atoms.inp" 2 0
for mode in 2 4; do check "$FIXTURES/pdb/6lk1_ferredoxin_Fe2S2.pdb" $mode 0 60; done
check "$FIXTURES/pdb/6lk1_ferredoxin_Fe2S2.pdb" 0 1 80
# The fixed-function path (chosen when the context has no GLSL 1.30).
for mode in 2 0 4; do VELMORA_GL=fixed check "$FIXTURES/pdb/2dsx_rubredoxin_FeCys4.pdb" $mode 0; done
echo "pick_cull: ok"

#!/usr/bin/env bash
# The plot window: a measured chi file shown in k and R from the command
# line, FEFF run for real in a run folder of its own beside the structure
# file (the user's own feff.inp there untouched) with its output in the
# column, the run state in the structure window's top bar and the fit drawn
# by "Plot EXAFS", a FEFF failure that says FEFF's own words and leaves no
# fit, a model without central potential refused at once, and the
# background menu.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"

cd "$SCRATCH"
cp "$FIXTURES/feffinp/feff85_legacy_GeH4.inp" geh4.inp
# The user's own FEFF input, which no run may write.
cp "$FIXTURES/feffinp/feff85_Copper_withSCF.inp" feff.inp
sum_before=$(md5sum <feff.inp)
gui_start geh4.inp "$FIXTURES/chi/ifeffit_cu.chi"
gui_wait '^plotwindow\t' 1 60 || gui_fail "no plot window"
gui_plot_raise
eval "$(xdotool getwindowgeometry --shell "$PWID")"
# Under the structure window, as wide as it (1280 x 1024 screen).
[ "$WIDTH" = "$WW" ] && [ "$HEIGHT" = 300 ] || gui_fail "plot window is ${WIDTH}x$HEIGHT"

[ "$(gui_status 5)" = "File = ifeffit_cu.chi" ] || gui_fail "file line: '$(gui_status 5)'"
[ "$(gui_status 6)" = "FEFF Stopped" ] || gui_fail "FEFF line: '$(gui_status 6)'"
case "$(gui_status 9)" in "FT plain  k^3  k 0.05-24.95  no window  Rmax 6.1") ;;
  *) gui_fail "transform line: '$(gui_status 9)'" ;; esac

# Pixels of colour $2 ("r,g,b") inside plot panel $1 (k or R) of screenshot
# $3. The drawing area is 600 x 240 below the 30-pixel top bar; the plot
# area inside its margins is 522 x 180 from (60, 48): the k panel spans
# canvas 0..550 of 1000, the R panel 650..1000.
panel_count() {
  local x0 x1
  if [ "$1" = k ]; then x0=62 x1=345; else x0=401 x1=580; fi
  convert "$3" -crop "$((x1 - x0))x176+$((PX + x0))+$((PY + 50))" +repage \
    -fuzz 12% -fill white -opaque "rgb($2)" -fill black +opaque white \
    -format "%[fx:int(mean*w*h+0.5)]" info:
}
# A screenshot once velmora has sent its last drawing to the X server: a
# key typed over the structure window is handled only after that.
shot_synced() {
  local w=$WID
  WID=$SWID
  gui_sync $(gui_atom_xy 0) || gui_fail "no sync before the screenshot"
  WID=$w
  gui_shot "$1"
}
SWID=$WID
shot_synced "$SCRATCH/data.png"
cp "$SCRATCH/data.png" "$ARTIFACTS/plot_data.png"
for p in k R; do
  n=$(panel_count $p "255,77,77" "$SCRATCH/data.png")
  [ "$n" -gt 50 ] || gui_fail "data curve not drawn in the $p panel ($n red pixels)"
  n=$(panel_count $p "77,191,255" "$SCRATCH/data.png")
  [ "$n" -lt 5 ] || gui_fail "a fit is drawn in the $p panel before any run ($n blue pixels)"
done

# "Plot EXAFS" before any run says why it draws nothing.
mark=$(gui_next)
read -r bx by < <(gui_button_xy 5)
gui_click "$bx" "$by" 1
gui_wait '^status\t1\tPlot EXAFS : no chi\.dat yet' "$mark" 60 || gui_fail "no reason: '$(gui_status 1)'"

# " Run FEFF": the output streams into the column, running then done in
# the structure window's top bar, everything in geh4.feff-run-1.
mark=$(gui_next)
read -r bx by < <(gui_button_xy 4)
gui_click "$bx" "$by" 1
gui_wait '^status\t6\tFEFF Running$' "$mark" 60 || gui_fail "FEFF did not start"
gui_wait '^status\t4\tFEFF running [0-9]+ s - Stop FEFF on the Run FEFF button$' "$mark" 60 ||
  gui_fail "no run state in the top bar: '$(gui_status 4)'"
gui_wait '^status\t6\tFEFF Done$' "$mark" 300 || gui_fail "FEFF did not end"
gui_wait '^status\t4\tFEFF done \([0-9]+ paths, [0-9.]+ s\) - Plot EXAFS to see it$' "$mark" 60 ||
  gui_fail "no end in the top bar: '$(gui_status 4)'"
[ "$(md5sum <feff.inp)" = "$sum_before" ] || gui_fail "the user's feff.inp was written"
[ -e chi.dat ] && gui_fail "FEFF wrote into the user's folder"
[ -s geh4.feff-run-1/chi.dat ] || gui_fail "FEFF wrote no chi.dat in its run folder: $(ls)"
[ -s geh4.feff-run-1/feff.inp ] || gui_fail "no feff.inp in the run folder"
grep -qP "^row\t2\t.*FEFF run 1 in $(pwd -P)/geh4\.feff-run-1$" "$TRACE" ||
  gui_fail "the column does not name the run folder"
gui_rows 2 | grep -q 'Feff85l done\|done with module\|Done with module' || gui_fail "no FEFF output in the column"

mark=$(gui_next)
read -r bx by < <(gui_button_xy 5)
gui_click "$bx" "$by" 1
gui_wait '^status\t8\tR-factor' "$mark" 60 || gui_fail "no R-factor after Plot EXAFS"
gui_wait '^plotmenu\t8\t1\t\* geh4\.feff-run-1 ' "$mark" 60 || gui_fail "the Runs menu does not name the run folder"
gui_wait '^drawn\tplot\t' "$mark" 60 || gui_fail "the plot was not drawn again"
shot_synced "$SCRATCH/fit.png"
cp "$SCRATCH/fit.png" "$ARTIFACTS/plot_fit.png"
for p in k R; do
  n=$(panel_count $p "77,191,255" "$SCRATCH/fit.png")
  [ "$n" -gt 20 ] || gui_fail "fit not drawn in the $p panel ($n blue pixels)"
done

# Background "White": the light background and colours at 0.7.
SAVED="$WID $WX $WY"
WID=$PWID WX=$PX WY=$PY
mark=$(gui_next)
gui_menu_open 150 150 3
gui_menu_choose 9 4
gui_wait '^drawn\tplot\t0\t4\t' "$mark" 60 || gui_fail "background not changed"
# Drawn again once the menu has gone from over it.
gui_wait '^menustatus\t0$' "$mark" || gui_fail "the menu did not end"
gui_wait '^drawn\tplot\t0\t4\t' "$GUI_AT" || gui_fail "not drawn after the menu"
shot_synced "$SCRATCH/white.png"
bg=$(gui_pixel "$SCRATCH/white.png" 200 60)
gui_colour_near "$bg" "255,255,255" 5 || gui_fail "background is $bg"
n=$(panel_count k "179,0,0" "$SCRATCH/white.png")
[ "$n" -gt 50 ] || gui_fail "data not drawn at 0.7 red on white ($n pixels)"
read -r WID WX WY <<<"$SAVED"
gui_stop

# FEFF gives up (DEBYE method 5 without spring.inp): "FEFF Failed!", FEFF's
# own line in the top bar, and "Plot EXAFS" draws no fit and says why.
sed 's/^DEBYE.*$/DEBYE 300 270 5/' geh4.inp >springless.inp
gui_start springless.inp "$FIXTURES/chi/ifeffit_cu.chi"
gui_wait '^drawn\tplot\t' 1 60 || gui_fail "the plot was not drawn"
mark=$(gui_next)
read -r bx by < <(gui_button_xy 4)
gui_click "$bx" "$by" 1
gui_wait '^status\t6\tFEFF Failed!$' "$mark" 300 || gui_fail "the failed run was not reported: '$(gui_status 6)'"
gui_wait '^status\t4\tFEFF failed: Error opening file, spring\.inp in module rdspr$' "$mark" 60 ||
  gui_fail "no reason: '$(gui_status 4)'"
[ -d springless.feff-run-1 ] || gui_fail "no run folder for the failed run"
mark=$(gui_next)
read -r bx by < <(gui_button_xy 5)
gui_click "$bx" "$by" 1
gui_wait '^status\t1\tPlot EXAFS : run 1 failed' "$mark" 60 || gui_fail "no reason: '$(gui_status 1)'"
gui_wait '^drawn\tplot\t' "$mark" 60 || gui_fail "the plot was not drawn again"
SWID=$WID
shot_synced "$SCRATCH/failed.png"
for p in k R; do
  n=$(panel_count $p "77,191,255" "$SCRATCH/failed.png")
  [ "$n" -lt 5 ] || gui_fail "a fit is drawn after the failed run ($n blue pixels in $p)"
done
gui_stop

# A PDB model has no central potential: the run is refused at once.
cp "$SRC/examples/zn_cys4.pdb" .
gui_start zn_cys4.pdb
mark=$(gui_next)
read -r bx by < <(gui_button_xy 4)
gui_click "$bx" "$by" 1
gui_wait '^status\t1\tNo central potential: ' "$mark" 60 || gui_fail "no refusal: '$(gui_status 1)'"
ls -d zn_cys4.feff-run-* 2>/dev/null && gui_fail "a run folder made for a refused run"
[ "$(md5sum <feff.inp)" = "$sum_before" ] || gui_fail "the user's feff.inp was written"
gui_alive || gui_fail "velmora ended"
gui_stop
echo "plot: ok"

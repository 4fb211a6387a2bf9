#!/usr/bin/env bash
# The plot tells its story, on a 1280 x 1024 and a 1366 x 768 screen: with
# measured Cu data, a chi.dat an earlier session left (three times the Cu
# fit, plotted first) and a real FEFF run plotted after it, the legend names
# the data file, "FEFF run 1" and the earlier fit, each in its colour; the
# windowed transform's k window is shaded on the k panel and the R fit
# range on the R panel; and the y range holds the whole earlier fit.
. "$(dirname "$0")/lib.sh"
build=$1 source=$2

# Pixels within 12 % of colour $2 ("r,g,b") in the box $3 x0 y0 x1 y1
# (window pixels) of screenshot $1.
box_count() {
  local x0 y0 x1 y1
  read -r x0 y0 x1 y1 <<<"$3"
  convert "$1" -crop "$((x1 - x0))x$((y1 - y0))+$((PX + x0))+$((PY + y0))" +repage \
    -fuzz 12% -fill white -opaque "rgb($2)" -fill black +opaque white \
    -format "%[fx:int(mean*w*h+0.5)]" info:
}
# Last traced line of kind $1 (fields after the kind, tab-separated).
traced() { grep -P "^$1\t" "$TRACE" | tail -n1 | cut -f2-; }

DATA="255,77,77" FIT="77,191,255" EARLIER="255,255,77" SHADE="31,36,50"

for screen in 1280x1024 1366x768; do
  export GUI_SCREEN=$screen
  gui_init "$build" "$source"
  cd "$SCRATCH" || gui_fail "no scratch folder"
  # The windowed transform, chosen in an earlier session: k 3-12, dk 1.
  mkdir -p config/velmora
  printf 'transform windowed\nwindow hanning\nkmin 3\nkmax 12\ndk 1\nrfit 1 3\n' >config/velmora/plot.conf
  cp "$FIXTURES/feffinp/feff85_legacy_GeH4.inp" geh4.inp
  awk '/^#/ { print; next } NF >= 2 { $2 = $2 * 3 } { print }' \
    "$FIXTURES/chi/feff85_Copper_withSCF_chi.dat" >chi.dat
  gui_start geh4.inp "$FIXTURES/chi/ifeffit_cu.chi"
  gui_plot_raise
  SWID=$WID SYNC_XY=$(gui_atom_xy 0)

  # The earlier session's chi.dat, then a FEFF run, each plotted.
  m=$(gui_mark)
  read -r bx by < <(gui_button_xy 5)
  gui_click "$bx" "$by" 1
  gui_wait '^plotmenu\t8\t1\t\* chi\.dat ' "$m" || gui_fail "$screen: chi.dat not plotted"
  m=$(gui_mark)
  read -r bx by < <(gui_button_xy 4)
  gui_click "$bx" "$by" 1
  gui_wait '^status\t4\tFEFF done ' "$m" || gui_fail "$screen: FEFF did not end well: '$(gui_status 4)'"
  m=$(gui_mark)
  read -r bx by < <(gui_button_xy 5)
  gui_click "$bx" "$by" 1
  gui_wait '^plotmenu\t8\t2\t\* geh4\.feff-run-1 ' "$m" || gui_fail "$screen: the run was not plotted"
  gui_wait '^drawn\tplot\t' "$m" || gui_fail "$screen: not drawn after the run"
  WID=$SWID
  gui_sync $SYNC_XY || gui_fail "$screen: no sync before the screenshot"
  gui_shot "$SCRATCH/story.png"
  cp "$SCRATCH/story.png" "$ARTIFACTS/plot_story_$screen.png"

  # The legend: each drawn curve by its name, in its colour, in the box.
  read -r panel corner lx0 ly0 lx1 ly1 labels <<<"$(traced plotlegend | tr '\t' ' ')"
  [ "$labels" = "ifeffit_cu.chi|FEFF run 1|chi.dat" ] || gui_fail "$screen: legend '$labels'"
  for c in "$DATA data" "$FIT fit" "$EARLIER earlier"; do
    read -r rgb name <<<"$c"
    n=$(box_count "$SCRATCH/story.png" "$rgb" "$lx0 $ly0 $lx1 $ly1")
    [ "$n" -ge 30 ] || gui_fail "$screen: the legend holds $n pixels of the $name colour"
  done

  # The shaded ranges: inside them, down to the plot area's bottom, the
  # shade; beside them, none. (The k window's middle is at full height.)
  read -r ax0 ay0 ax1 ay1 <<<"$(traced plotarea | tr '\t' ' ')"
  for p in 0 1; do
    read -r sx0 sx1 <<<"$(grep -P "^plotshade\t$p\t" "$TRACE" | tail -n1 | cut -f3- | tr '\t' ' ')"
    [ -n "${sx1:-}" ] || gui_fail "$screen: panel $p not shaded"
    mid=$(((sx0 + sx1) / 2))
    n=$(box_count "$SCRATCH/story.png" "$SHADE" "$((mid - 3)) $((ay0 + 2)) $((mid + 3)) $((ay1 - 2))")
    [ "$n" -ge 100 ] || gui_fail "$screen: $n shade pixels in the middle of panel $p's range"
    if [ $((sx0 - 12)) -gt $((ax0 + 4)) ]; then
      n=$(box_count "$SCRATCH/story.png" "$SHADE" "$((sx0 - 12)) $((ay0 + 2)) $((sx0 - 6)) $((ay1 - 2))")
      [ "$n" -lt 5 ] || gui_fail "$screen: $n shade pixels before panel $p's range"
    fi
  done

  # The earlier fit is drawn in the k panel and not clipped: every point of
  # it, k^3-weighted, lies in the y range drawn.
  n=$(box_count "$SCRATCH/story.png" "$EARLIER" "$ax0 $ay0 $ax1 $ay1")
  [ "$n" -gt 50 ] || gui_fail "$screen: the earlier fit is not drawn ($n pixels)"
  read -r xmin xmax ymin ymax <<<"$(grep -P '^plotrange\t0\t' "$TRACE" | tail -n1 | cut -f3- | tr '\t' ' ')"
  awk -v x0="$xmin" -v x1="$xmax" -v y0="$ymin" -v y1="$ymax" '
    /^#/ || NF < 2 { next }
    $1 >= x0 && $1 <= x1 { v = $2 * $1 ^ 3; if (v < y0 - 1e-4 || v > y1 + 1e-4) { print $1, v; bad = 1; exit } }
    END { exit bad }' chi.dat || gui_fail "$screen: the earlier fit runs out of the k range $ymin..$ymax"
  gui_alive || gui_fail "$screen: velmora ended"
  gui_stop
  gui_cleanup
  trap - EXIT
done
echo "plot story: legend, shaded ranges and the earlier fit in range on both screens"

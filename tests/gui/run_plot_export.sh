#!/usr/bin/env bash
# "Save Plot as PNG" and "Save Plot as SVG" at the size the user chooses, as
# a user does it on a 1280 x 1024 and a 1366 x 768 screen: the size dialog
# starts at the drawing area's size and refuses a width that is not a whole
# number, naming the field; a PNG of 1600 x 1000 ("Default", a figure for
# print) and an SVG of 1200 x 800 are written through the save dialog, each
# of exactly that size with the data and the fit drawn across it. "Save FEFF Output
# (EXAFS)" after a run saves its chi.dat and, beside it, its path files.
. "$(dirname "$0")/lib.sh"
build=$1 source=$2

# Field $1 of the size dialog: go to it, clear it, type $2.
size_field() {
  local keys=(Up Up) i
  for ((i = 0; i < $1; i++)); do keys+=(Down); done
  xdotool key "${keys[@]}" Home ctrl+k type --delay 5 -- "$2"
}
# Left click at the middle of the drawing area: the readout of line 7.
readout() {
  local m
  m=$(gui_mark)
  WID=$PWID
  gui_click "$AREA_X" "$AREA_Y" 1
  gui_wait '^status\t7\t' "$m" || gui_fail "$screen: no readout"
  gui_status 7
}
# Pixels within 12 % of colour $2 ("r,g,b") in PNG file $1.
colour_count() {
  convert "$1" -fuzz 12% -fill white -opaque "rgb($2)" -fill black +opaque white \
    -format "%[fx:int(mean*w*h+0.5)]" info:
}
# "Export" of the plot window's menu, entry $1 (1 PNG, 2 SVG), then the size
# dialog titled $2: its starting values are the drawing area's size.
export_menu() {
  local m
  m=$(gui_mark)
  WID=$PWID
  gui_menu_open "$AREA_X" "$AREA_Y" 3
  gui_menu_choose 12 "$1"
  gui_wait "^plotchoose\t9\t$1$" "$m" || gui_fail "$screen: Export entry $1 not chosen"
  gui_wait "^dialog\topen\t\Q$2\E$" "$m" || gui_fail "$screen: no dialog '$2'"
  gui_wait "^field\t0\t0\t$AREA_W$" "$m" || gui_fail "$screen: the width does not start at $AREA_W"
  gui_wait "^field\t1\t0\t$AREA_H$" "$m" || gui_fail "$screen: the height does not start at $AREA_H"
  xdotool mousemove --window "$PWID" 60 60 # the dialog at (20, 20) takes the keys
}
# Types width $1 and height $2 and presses Return: the dialog closes.
size_ok() {
  local m
  size_field 0 "$1"
  size_field 1 "$2"
  gui_wait "^field\t1\t\d\t$2$" "$m0" || gui_fail "$screen: typed size not shown"
  m=$(gui_mark)
  xdotool key Return
  gui_wait '^dialog\tclosed' "$m" || gui_fail "$screen: the size dialog did not close"
}

for screen in 1280x1024 1366x768; do
  export GUI_SCREEN=$screen
  gui_init "$build" "$source"
  cd "$SCRATCH" || gui_fail "no scratch folder"
  cp "$FIXTURES/chi/feff85_Copper_withSCF_chi.dat" chi.dat
  cp "$FIXTURES/feffinp/feff10_Zn_Tetraimidazole_RM.inp" zn.inp
  # A stand-in FEFF that writes a chi.dat, path files and a log.
  printf '%s\n' '#!/bin/sh' 'echo "2 0.1" > chi.dat' 'echo path 1 > feff0001.dat' \
    'echo path 2 > feff0002.dat' 'echo "feff0001.dat feff0002.dat" > files.dat' 'echo log > log1.dat' >feff_stand_in.sh
  chmod +x feff_stand_in.sh
  gui_start -feff="$SCRATCH/feff_stand_in.sh" zn.inp "$FIXTURES/chi/ifeffit_cu.chi"
  SWID=$WID
  gui_plot_raise
  m=$(gui_mark)
  read -r bx by < <(gui_button_xy 5)
  gui_click "$bx" "$by" 1 # "Plot EXAFS": chi.dat as the fit
  gui_wait '^status\t8\tR-factor' "$m" || gui_fail "$screen: no fit after Plot EXAFS"
  gui_wait '^drawn\tplot\t' "$m" || gui_fail "$screen: the plot was not drawn with the fit"
  read -r _ _ _ _ AREA_W AREA_H < <(grep -P '^drawn\tplot\t' "$TRACE" | tail -n1 | tr '\t' ' ')
  AREA_X=$((AREA_W / 2)) AREA_Y=$((30 + AREA_H / 2))
  before=$(readout)

  # ---- PNG: a refused width first, then 1600 x 1000
  export_menu 1 "Size of the PNG (Default: paper, 1600 x 1000)"
  m0=$(gui_mark)
  size_field 0 12.5
  m=$(gui_mark)
  xdotool key Return
  gui_wait '^reason\t0\twidth: a whole number, 200 to 8000$' "$m" ||
    gui_fail "$screen: 12.5 pixels not refused with the field's name"
  gui_wait '^field\t0\t1\t12\.5$' "$m" || gui_fail "$screen: the refused width is not flagged"
  gui_shot "$SCRATCH/refused.png"
  cp "$SCRATCH/refused.png" "$ARTIFACTS/plot_export_refused_$screen.png"
  # "Default": the figure for print, 1600 x 1000; the dialog's buttons are
  # its 60 x 22 subwindows, "Default" the rightmost.
  read -r dx dy < <(xwininfo -tree -id "$PWID" |
    awk '/ 60x22\+/ { split($NF, a, "+"); if (a[2] + 0 > x) { x = a[2] + 0; y = a[3] + 0 } } END { print x + 30, y + 11 }')
  m=$(gui_mark)
  xdotool mousemove "$dx" "$dy" click 1
  gui_wait '^field\t0\t0\t1600$' "$m" || gui_fail "$screen: Default did not give the width 1600"
  gui_wait '^field\t1\t0\t1000$' "$m" || gui_fail "$screen: Default did not give the height 1000"
  m=$(gui_mark)
  xdotool mousemove --window "$PWID" 60 60 key Return
  gui_wait '^dialog\tclosed' "$m" || gui_fail "$screen: the size dialog did not close"
  gui_dialog_answer "Save Plot as PNG" paper
  gui_until test -s paper.png || gui_fail "$screen: no PNG written (a name without .png gets it)"
  [ "$(head -c 16 paper.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a0000000d49484452 ] ||
    gui_fail "$screen: paper.png is not a PNG"
  [ "$(head -c 24 paper.png | tail -c 8 | od -An -tu1 | xargs)" = "0 0 6 64 0 0 3 232" ] ||
    gui_fail "$screen: the PNG header says $(identify -format '%w x %h' paper.png), not 1600 x 1000"
  [ "$(identify -format '%w %h' paper.png)" = "1600 1000" ] || gui_fail "$screen: PNG of $(identify -format '%w %h' paper.png)"
  cp paper.png "$ARTIFACTS/plot_export_paper_$screen.png"
  # Data (red) and fit (blue) drawn across the large picture, in lines two
  # pixels wide, in both halves (the pieces it is put together from).
  for half in "800x1000+0+0" "800x1000+800+0"; do
    convert paper.png -crop "$half" +repage half.png
    for c in 255,77,77 77,191,255; do
      n=$(colour_count half.png "$c")
      [ "$n" -gt 1500 ] || gui_fail "$screen: the $half of the PNG holds $n pixels of $c"
    done
  done
  gui_alive || gui_fail "$screen: velmora ended"

  # ---- SVG at 1200 x 800
  export_menu 2 "Size of the SVG (Default: paper, 1600 x 1000)"
  m0=$(gui_mark)
  size_ok 1200 800
  gui_dialog_answer "Save Plot as SVG" figure
  gui_until test -s figure.svg || gui_fail "$screen: no SVG written"
  head -c 300 figure.svg | grep -q 'width="1200" height="800" viewBox="0 0 1200 800"' ||
    gui_fail "$screen: the SVG is not 1200 x 800: $(head -c 300 figure.svg)"
  grep -q 'class="curve" data-name="fit"' figure.svg || gui_fail "$screen: no fit in the SVG"
  cp figure.svg "$ARTIFACTS/plot_export_figure_$screen.svg"
  # ---- "Save FEFF Output (EXAFS)" from the FEFF output column's menu after
  # a run: its chi.dat where the user says, its path files in NAME-paths.
  m=$(gui_mark)
  WID=$SWID
  read -r bx by < <(gui_button_xy 4)
  gui_click "$bx" "$by" 1
  gui_wait '^status\t4\tFEFF done ' "$m" || gui_fail "$screen: the stand-in run did not end well: '$(gui_status 4)'"
  m=$(gui_mark)
  WID=$PWID
  gui_menu_open "$((AREA_W + 150))" 150 3
  gui_menu_choose 5
  gui_wait '^plotchoose\t10\t5$' "$m" || gui_fail "$screen: Save FEFF Output (EXAFS) not chosen"
  gui_dialog_answer 'Save FEFF Output \(EXAFS\)' cu_fit.dat
  gui_until test -s cu_fit-paths/files.dat || gui_fail "$screen: no path files saved"
  [ "$(cat cu_fit.dat)" = "2 0.1" ] || gui_fail "$screen: cu_fit.dat holds '$(cat cu_fit.dat)'"
  [ "$(ls cu_fit-paths | xargs)" = "feff0001.dat feff0002.dat files.dat" ] ||
    gui_fail "$screen: saved beside it: $(ls cu_fit-paths | xargs)"
  gui_wait '^status\t1\tSaved cu_fit\.dat and its 3 FEFF path files in cu_fit-paths$' "$m" ||
    gui_fail "$screen: the save is not reported: '$(gui_status 1)'"

  # The window goes on with its own layout: the same point reads the same.
  after=$(readout)
  [ "$after" = "$before" ] || gui_fail "$screen: the readout moved from '$before' to '$after'"
  gui_shot "$SCRATCH/after.png"
  cp "$SCRATCH/after.png" "$ARTIFACTS/plot_export_after_$screen.png"
  [ -z "$(gui_status 1)" ] || [[ "$(gui_status 1)" != Cannot* ]] || gui_fail "$screen: $(gui_status 1)"
  gui_stop
  cd / || exit 1
  gui_cleanup
  trap - EXIT
done
echo "run_plot_export: PNG and SVG at the chosen sizes on both screens"

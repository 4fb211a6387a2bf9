#!/usr/bin/env bash
# The plot window's menus as a user works them, with a measured Cu chi file
# and a FEFF chi.dat of Cu plotted as the fit: the data modes (marks, curves
# drawn, readout groups), k-weight (marks and the readout's values), Rmax,
# the plot modes, the windowed transform with Re and Im, zoom boxes in and
# out dragged with the mouse, "Scale Y only" and "Undo Scale/Zoom", and
# "Save Plot as PNG" at the offered size through the save dialog; without data at the start,
# "Open EXAFS" loads it later.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"

cd "$SCRATCH"
cp "$FIXTURES/chi/feff85_Copper_withSCF_chi.dat" chi.dat
gui_start "$FIXTURES/feffinp/feff10_Zn_Tetraimidazole_RM.inp" "$FIXTURES/chi/ifeffit_cu.chi"
gui_plot_raise
SWID=$WID
SYNC_XY=$(gui_atom_xy 0) # a point of the structure's drawing area

# "Plot EXAFS" loads chi.dat as the fit.
m=$(gui_mark)
read -r bx by < <(gui_button_xy 5)
gui_click "$bx" "$by" 1
gui_wait '^status\t8\tR-factor' "$m" || gui_fail "no fit after Plot EXAFS"
gui_wait '^drawn\tplot\t' "$m" || gui_fail "the plot was not drawn with the fit"

# Plot window geometry: a drawing area of 600 x 240 below the 30-pixel top
# bar; the plot area inside its margins is 522 x 180 pixels from (60, 48).
# Canvas x c (0..1000) is at window x 60 + c * 0.522.
canvas_px() { awk -v c="$1" 'BEGIN { printf "%d\n", 60 + c * 0.522 + 0.5 }'; }

# The plot window's menu: main entry $1, then sub-menu entry $2 if given.
# Waits for the choice, the menu's end and a drawing after it.
plot_menu() {
  local m menu entry
  m=$(gui_mark)
  if [ $# -eq 2 ]; then menu=$(($1 - 3)) entry=$2; else menu=0 entry=$1; fi
  WID=$PWID WX=$PX WY=$PY
  gui_menu_open 300 150 3
  gui_menu_choose "$@"
  gui_wait "^plotchoose\t$menu\t$entry$" "$m" || gui_fail "plot menu $* not chosen"
  gui_wait '^menustatus\t0$' "$m" || gui_fail "plot menu $* did not end"
  gui_wait '^drawn\tplot\t' "$GUI_AT" || gui_fail "not drawn after plot menu $*"
  LAST_MARK=$m
}
# Entry $2 of plot menu $1 is now labelled $3.
expect_label() {
  gui_wait "^plotmenu\t$1\t$2\t\Q$3\E$" "$LAST_MARK" || gui_fail "plot menu $1 entry $2 is not '$3'"
}
# Last traced range of panel $1 (0 k, 1 R): "xmin xmax ymin ymax".
plot_range() { grep -P "^plotrange\t$1\t" "$TRACE" | tail -n1 | cut -f3- | tr '\t' ' '; }

# A screenshot of what the plot window shows after the last drawing: a key
# to the structure window is handled only after velmora has sent that
# drawing to the X server (the key is typed with the pointer over the
# structure window, away from the plot).
plot_shot() {
  WID=$SWID
  gui_sync $SYNC_XY || gui_fail "no sync before the screenshot"
  gui_shot "$1"
}
# Pixels within $5 (default 12 %) of colour $3 ("r,g,b") in window columns
# $1..$2 of the plot area in screenshot $4.
area_count() {
  convert "$4" -crop "$(($2 - $1))x176+$((PX + $1))+$((PY + 50))" +repage \
    -fuzz "${5:-12}%" -fill white -opaque "rgb($3)" -fill black +opaque white \
    -format "%[fx:int(mean*w*h+0.5)]" info:
}
K0=62 K1=345 R0=401 R1=580 # the k and R panels in "k and FT"
RED="255,77,77" BLUE="77,191,255" GREEN="77,255,77"

# Left press and release at window point ($1, $2): the readout of line 7.
readout_at() {
  local m
  m=$(gui_mark)
  WID=$PWID
  gui_click "$1" "$2" 1
  gui_wait '^status\t7\t' "$m" || gui_fail "no readout at $1,$2"
  READOUT=$(gui_status 7)
}
# Value of field $1 ("X", "Fit", "Data", ...) in the last readout.
field() { sed -n "s/.*[| ]$1 = *\([-0-9.e+]*\).*/\1/p" <<<"$READOUT"; }
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; exit !(d <= t && -d <= t) }'; }

KX=$(canvas_px 300) KY=130 # a point in the k panel

# ---- data mode: marks, curves drawn and the readout's groups
plot_shot both.png
[ "$(area_count $K0 $K1 $RED both.png)" -gt 50 ] || gui_fail "no data curve in k"
[ "$(area_count $K0 $K1 $BLUE both.png)" -gt 50 ] || gui_fail "no fit curve in k"
[ "$(area_count $K0 $K1 $GREEN both.png)" -lt 5 ] || gui_fail "residual drawn in Data and Fit"
readout_at "$KX" "$KY"
case "$READOUT" in "K   | X = "*" | Fit = "*" | Data = "*" | Residual = "*" | ") ;;
  *) gui_fail "Data and Fit readout: '$READOUT'" ;; esac

declare -A want_red=([3]=1 [4]=0 [2]=1) want_blue=([3]=0 [4]=1 [2]=1) want_green=([3]=0 [4]=0 [2]=1)
labels=("" "DATA AND FIT" "DATA, FIT AND RESIDUAL" "DATA ONLY" "FIT ONLY")
readouts=("" "" "Fit Data Residual" "Data" "Fit")
for e in 3 4 2; do
  plot_menu 5 "$e"
  expect_label 2 "$e" "${labels[e]}"
  plot_shot "mode$e.png"
  cp "mode$e.png" "$ARTIFACTS/plot_menus_data_mode_$e.png"
  for c in red blue green; do
    declare -n want=want_$c
    rgb=${c^^}
    n=$(area_count $K0 $K1 "${!rgb}" "mode$e.png")
    if [ "${want[$e]}" = 1 ]; then
      [ "$n" -gt 50 ] || gui_fail "data mode $e: $c curve missing in k ($n pixels)"
    else
      [ "$n" -lt 5 ] || gui_fail "data mode $e: $c curve drawn in k ($n pixels)"
    fi
  done
  readout_at "$KX" "$KY"
  got=$(grep -oP '(Fit|Data|Residual)(?= = )' <<<"$READOUT" | xargs)
  [ "$got" = "${readouts[e]}" ] || gui_fail "data mode $e reads '$got': '$READOUT'"
done
expect_label 2 1 "Data and Fit"

# ---- k weight: stars move; the data at the same k weighs k^2 against k^3
readout_at "$KX" "$KY"
x=$(field X) d3=$(field Data)
plot_menu 7 3
expect_label 4 3 "* 2 *"
expect_label 4 4 "  3  "
gui_wait '^status\t9\tFT plain  k\^2 ' "$LAST_MARK" || gui_fail "k-weight not in the top bar: '$(gui_status 9)'"
readout_at "$KX" "$KY"
[ "$(field X)" = "$x" ] || gui_fail "k moved under the pointer: $x -> $(field X)"
d2=$(field Data)
near "$d3" "$(awk -v a="$d2" -v x="$x" 'BEGIN { print a * x }')" "$(awk -v x="$x" 'BEGIN { print 0.0006 * x + 0.0006 }')" ||
  gui_fail "k^3 data $d3 is not k^2 data $d2 times k $x"
plot_menu 7 4
expect_label 4 4 "* 3 *"

# ---- FT Rmax: the R panel runs to the new Rmax
read -r _ rx1 _ _ <<<"$(plot_range 1)"
awk -v r="$rx1" 'BEGIN { exit !(r > 5.5 && r < 6.1) }' || gui_fail "R range ends at $rx1 with Rmax 6.1"
plot_menu 8 7
expect_label 5 7 "* 10 *"
expect_label 5 3 "  6  "
gui_wait '^status\t9\t.*Rmax 10\.0$' "$LAST_MARK" || gui_fail "Rmax not in the top bar: '$(gui_status 9)'"
read -r _ rx1 _ _ <<<"$(plot_range 1)"
awk -v r="$rx1" 'BEGIN { exit !(r > 9.5 && r < 10) }' || gui_fail "R range ends at $rx1 with Rmax 10"

# ---- plot modes: one panel over the whole width, read as that panel
plot_menu 6 2
expect_label 3 2 "K ONLY"
gui_wait '^drawn\tplot\t1\t' "$LAST_MARK" || gui_fail "k only not drawn"
plot_shot konly.png
[ "$(area_count $R0 $R1 $RED konly.png)" -gt 50 ] || gui_fail "k only: no data where the R panel was"
readout_at "$(canvas_px 900)" "$KY"
[ "${READOUT:0:3}" = "K  " ] || gui_fail "k only reads '$READOUT'"
plot_menu 6 3
expect_label 3 3 "FT ONLY"
gui_wait '^drawn\tplot\t2\t' "$LAST_MARK" || gui_fail "FT only not drawn"
readout_at "$(canvas_px 100)" "$KY"
[ "${READOUT:0:3}" = "FT " ] || gui_fail "FT only reads '$READOUT'"
plot_menu 6 1
expect_label 3 1 "K AND FT"

# ---- windowed transform with Re and Im drawn lighter beside |chi(R)|
plot_menu 10 2
expect_label 7 2 "HANNING WINDOW"
gui_wait '^status\t9\tFT Hanning ' "$LAST_MARK" || gui_fail "Hanning not in the top bar: '$(gui_status 9)'"
plot_shot hanning.png
plot_menu 10 6
expect_label 7 6 "Hide Re and Im"
plot_shot parts.png
cp parts.png "$ARTIFACTS/plot_menus_re_im.png"
for c in "153,46,46" "46,115,153"; do
  before=$(area_count $R0 $R1 "$c" hanning.png 6)
  after=$(area_count $R0 $R1 "$c" parts.png 6)
  [ "$after" -gt $((before + 30)) ] || gui_fail "Re not drawn in $c: $before -> $after pixels"
done
plot_menu 10 6
expect_label 7 6 "Show Re and Im"

# ---- "Window Range": typed into from the keyboard, kmin, kmax, dk and the
# R-factor's R range change the transform and the R-factors; the choice is
# kept in the settings file for the next start (checked there).
rf_before=$(gui_status 8)
[[ "$rf_before" == "R-factor k "*"(k 2-"*", R 1-3)" ]] || gui_fail "R-factor without its ranges: '$rf_before'"
plot_menu 10 5
gui_wait "^dialog\topen\t\QWindow Range (k in 1/A, R in A)\E$" "$LAST_MARK" || gui_fail "no Window Range dialog"
xdotool mousemove --window "$PWID" 120 80 # the dialog at (20, 20) takes the keys
window_field() {
  local keys=() i
  for ((i = 0; i < 6; i++)); do keys+=(Up); done
  for ((i = 0; i < $1; i++)); do keys+=(Down); done
  xdotool key "${keys[@]}" Home ctrl+k type --delay 5 -- "$2"
}
window_field 0 3
window_field 1 12
window_field 2 1.5
window_field 3 1.2
window_field 4 2.8
m=$(gui_mark)
gui_wait '^field\t4\t0\t2\.8$' "$LAST_MARK" || gui_fail "typed values not shown: $(grep -P '^field\t' "$TRACE" | tail -n 5)"
xdotool key Return
gui_wait '^dialog\tclosed' "$m" || gui_fail "the Window Range dialog did not close"
gui_wait '^status\t9\tFT Hanning  k\^3  k 3\.00-12\.00  dk 1\.50 ' "$m" ||
  gui_fail "transform not changed: '$(gui_status 9)'"
gui_wait '^status\t8\tR-factor .*\(k 3-12, R 1\.2-2\.8\)' "$m" || gui_fail "R-factor ranges: '$(gui_status 8)'"
rf_after=$(gui_status 8)
[ "${rf_after%%(*}" != "${rf_before%%(*}" ] || gui_fail "R-factors unchanged: '$rf_after'"
grep -qx 'rfit 1.2 2.8' "$XDG_CONFIG_HOME/velmora/plot.conf" || gui_fail "settings not kept: $(cat "$XDG_CONFIG_HOME/velmora/plot.conf")"
# A zoom leaves the R-factors as they are.
rf_kept=$(gui_status 8)

# ---- zoom in with a dragged box; the window shows the box while dragging
plot_menu 2
expect_label 0 2 "ZOOM IN"
read -r kx0 kx1 ky0 ky1 <<<"$(plot_range 0)"
WID=$PWID
m=$(gui_mark)
gui_press 120 80 1
gui_wait '^status\t7\tK  \|  Zoom IN' "$m" || gui_fail "no zoom box started: '$(gui_status 7)'"
m=$(gui_mark)
xdotool mousemove --window "$PWID" 200 150 mousemove --window "$PWID" 250 190
gui_wait '^status\t7\tK  \|  Zoom IN.*X2 = ' "$m" || gui_fail "the box did not follow"
gui_wait '^drawn\tplot\t' "$m" || gui_fail "the box was not drawn"
# One more step: the frame before it has reached the screen.
m=$(gui_mark)
xdotool mousemove --window "$PWID" 251 191
gui_wait '^drawn\tplot\t' "$m" || gui_fail "the box was not drawn again"
gui_shot box.png
n=$(area_count $K0 $K1 "255,255,255" box.png)
[ "$n" -gt 200 ] || gui_fail "no zoom box drawn ($n white pixels)"
m=$(gui_mark)
gui_release 1
gui_wait '^plotmenu\t0\t1\tPOSITION$' "$m" || gui_fail "the mouse mode did not go back to Position"
gui_wait '^drawn\tplot\t' "$m" || gui_fail "not drawn after the zoom"
gui_wait '^status\t7\tK  \|  Zoom IN' "$m" || gui_fail "no zoom status after the release"
box=$(sed -n "${GUI_AT}p" "$TRACE")
read -r bx1 by1 bx2 by2 < <(sed 's/.*X1 = *\([-0-9.]*\)  Y1 = *\([-0-9.]*\).*X2 = *\([-0-9.]*\)  Y2 = *\([-0-9.]*\).*/\1 \2 \3 \4/' <<<"$box")
read -r zx0 zx1 zy0 zy1 <<<"$(plot_range 0)"
for pair in "$zx0 $bx1" "$zx1 $bx2" "$zy0 $by2" "$zy1 $by1"; do
  near $pair 0.0006 || gui_fail "zoomed k range $zx0 $zx1 $zy0 $zy1 is not the box $box"
done
readout_at "$KX" "$KY" # Position again: a click reads, it starts no box
[ "${READOUT:0:3}" = "K  " ] || gui_fail "after the zoom a click reads '$READOUT'"

[ "$(gui_status 8)" = "$rf_kept" ] || gui_fail "the zoom changed the R-factors: '$rf_kept' -> '$(gui_status 8)'"

# ---- "Undo Scale/Zoom" after the zoom: the ranges of before
plot_menu 4 5
read -r ux0 ux1 uy0 uy1 <<<"$(plot_range 0)"
for pair in "$ux0 $kx0" "$ux1 $kx1" "$uy0 $ky0" "$uy1 $ky1"; do
  near $pair 1e-6 || gui_fail "undo gave $ux0 $ux1 $uy0 $uy1, not $kx0 $kx1 $ky0 $ky1"
done

# ---- zoom out: the whole view goes where the box was
plot_menu 3
expect_label 0 3 "ZOOM OUT"
m=$(gui_mark)
gui_press 150 100 1
xdotool mousemove --window "$PWID" 200 150 mousemove --window "$PWID" 260 180
gui_wait '^status\t7\tK  \|  Zoom OUT.*X2 = ' "$m" || gui_fail "no zoom-out box"
m=$(gui_mark)
gui_release 1
gui_wait '^plotmenu\t0\t1\tPOSITION$' "$m" || gui_fail "the mouse mode did not go back to Position"
gui_wait '^drawn\tplot\t' "$m" || gui_fail "not drawn after the zoom out"
gui_wait '^status\t7\tK  \|  Zoom OUT' "$m" || gui_fail "no zoom status after the release"
box=$(sed -n "${GUI_AT}p" "$TRACE")
read -r bx1 by1 bx2 by2 < <(sed 's/.*X1 = *\([-0-9.]*\)  Y1 = *\([-0-9.]*\).*X2 = *\([-0-9.]*\)  Y2 = *\([-0-9.]*\).*/\1 \2 \3 \4/' <<<"$box")
read -r ox0 ox1 oy0 oy1 <<<"$(plot_range 0)"
# New xmax = xmax + (xmax - x1) f, new xmin = new xmax + (xmin - xmax) f,
# f = (xmax - xmin) / (x1 - x0); the same in y with the box's y sorted.
read -r wx0 wx1 wy0 wy1 < <(awk -v a="$kx0" -v b="$kx1" -v c="$ky0" -v d="$ky1" \
  -v x0="$bx1" -v x1="$bx2" -v y0="$by2" -v y1="$by1" 'BEGIN {
    f = (b - a) / (x1 - x0); X1 = b + (b - x1) * f; X0 = X1 + (a - b) * f
    g = (d - c) / (y1 - y0); Y1 = d + (d - y1) * g; Y0 = Y1 + (c - d) * g
    print X0, X1, Y0, Y1 }')
for pair in "$ox0 $wx0" "$ox1 $wx1" "$oy0 $wy0" "$oy1 $wy1"; do
  near $pair 0.05 || gui_fail "zoom out gave $ox0 $ox1 $oy0 $oy1, want $wx0 $wx1 $wy0 $wy1"
done

# ---- "Scale Y only" fits y to the points in view, x stays; undo returns
plot_menu 4 5 # back to the full view
plot_menu 2
m=$(gui_mark)
gui_press 70 52 1
xdotool mousemove --window "$PWID" 100 100 mousemove --window "$PWID" 130 226
gui_wait '^status\t7\tK  \|  Zoom IN.*X2 = ' "$m" || gui_fail "no second zoom box"
m=$(gui_mark)
gui_release 1
gui_wait '^plotmenu\t0\t1\tPOSITION$' "$m" || gui_fail "second zoom not applied"
gui_wait '^drawn\tplot\t' "$m" || gui_fail "not drawn after the second zoom"
read -r zx0 zx1 zy0 zy1 <<<"$(plot_range 0)"
plot_menu 4 4
read -r sx0 sx1 sy0 sy1 <<<"$(plot_range 0)"
[ "$sx0 $sx1" = "$zx0 $zx1" ] || gui_fail "Scale Y only moved x: $zx0 $zx1 -> $sx0 $sx1"
awk -v a="$sy1" -v b="$sy0" -v c="$zy1" -v d="$zy0" 'BEGIN { exit !(a - b < 0.9 * (c - d)) }' ||
  gui_fail "Scale Y only did not fit y to the curves in view: $zy0 $zy1 -> $sy0 $sy1"
plot_shot scaled.png
[ "$(area_count $K0 $K1 $RED scaled.png)" -gt 50 ] || gui_fail "no data curve after Scale Y only"
plot_menu 4 5
[ "$(plot_range 0)" = "$zx0 $zx1 $zy0 $zy1" ] || gui_fail "undo of Scale Y only gave $(plot_range 0)"
plot_menu 4 1 # "Scale to Both": x over data and fit again
read -r fx0 fx1 _ _ <<<"$(plot_range 0)"
awk -v a="$fx0" -v b="$fx1" -v c="$kx0" -v d="$kx1" 'BEGIN { exit !(a <= c + 1e-6 && b >= d - 1e-6) }' ||
  gui_fail "Scale to Both gave x $fx0 $fx1 (data $kx0 $kx1)"

# ---- "Save Plot as PNG" through the save dialog: the drawing area as shown
# Answers the file dialog titled $1: keys $2 to reach the name field, the
# text $3, then Return until the dialog has taken it (a Return that comes
# before the dialog has settled the typed name is lost, and nothing tells
# when it has).
dialog_answer() {
  local d end next gap=5
  d=$(timeout "$GUI_PATIENCE" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
  [ -n "$d" ] || gui_fail "no dialog '$1'"
  xdotool windowfocus --sync "$d"
  xdotool key --clearmodifiers "$2" type --delay 10 "$3"
  xdotool key Return
  end=$((SECONDS + GUI_PATIENCE)) next=$((SECONDS + 5))
  until gui_window_gone "$1"; do
    gui_alive && [ $SECONDS -le $end ] || gui_fail "the dialog '$1' did not take $3"
    if [ $SECONDS -ge $next ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$d" ]; then
      xdotool key Return
      gap=$((gap * 2)) next=$((SECONDS + gap))
    fi
    sleep 0.2
  done
}
plot_menu 12 1
# The size asked first starts at the drawing area's: Return takes it.
gui_wait "^dialog\topen\tSize of the PNG " "$LAST_MARK" || gui_fail "no size dialog"
m=$(gui_mark)
xdotool mousemove --window "$PWID" 60 60 key Return
gui_wait '^dialog\tclosed' "$m" || gui_fail "the size dialog did not close"
dialog_answer "Save Plot as PNG" ctrl+a shown.png
gui_until test -s shown.png || gui_fail "no PNG written"
# The drawing area as the window shows it: the window less its 300-pixel column.
eval "$(xdotool getwindowgeometry --shell "$PWID")"
[ "$(identify -format '%w %h' shown.png)" = "$((WIDTH - 300)) 240" ] || gui_fail "PNG is $(identify -format '%w %h' shown.png) in a ${WIDTH}-pixel window"
for c in $RED $BLUE; do
  n=$(convert shown.png -crop 522x180+60+18 +repage -fuzz 12% -fill white -opaque "rgb($c)" \
    -fill black +opaque white -format "%[fx:int(mean*w*h+0.5)]" info:)
  [ "$n" -gt 50 ] || gui_fail "PNG holds $n pixels of $c"
done
gui_alive || gui_fail "velmora ended"
gui_stop

# ---- Started without data, the plot window is there and empty; "Open
# EXAFS" in the Files menu loads the data later.
gui_start "$FIXTURES/feffinp/feff10_Zn_Tetraimidazole_RM.inp"
gui_wait '^drawn\tplot\t' 1 || gui_fail "no plot window without data"
# The choices of the run before hold: Hanning 3-12, dk 1.5, Rmax 10.
grep -qP '^plotsettings\tapplied$' "$TRACE" || gui_fail "settings not applied at the start"
[[ "$(gui_status 9)" == "FT Hanning  k^3  k 3.00-12.00  dk 1.50  Rmax 10.0" ]] || gui_fail "transform at the next start: '$(gui_status 9)'"
[ -z "$(gui_status 5)" ] || gui_fail "file line without data: '$(gui_status 5)'"
SWID=$WID SYNC_XY=$(gui_atom_xy 0)
gui_plot_raise
m=$(gui_mark)
read -r fx fy < <(gui_button_xy 6)
gui_menu_open "$fx" "$fy" 1
gui_menu_choose 3 # "Open EXAFS"
dialog_answer "Open EXAFS Data File" ctrl+l "$(realpath "$FIXTURES/chi/ifeffit_cu.chi")"
# Then the file's columns, in the structure window: the ones offered (k in
# 1, chi in 2, no header lines to skip) are taken.
gui_wait '^dialog\topen\tColumns of ifeffit_cu\.chi$' "$m" || gui_fail "no columns dialog"
gui_wait '^button\t\d+\t1\tOK$' "$GUI_AT" || gui_fail "the columns dialog has no OK"
xdotool mousemove --window "$SWID" 300 120 key Return
gui_wait '^dialog\tclosed' "$m" || gui_fail "Return did not close the columns dialog"
gui_wait '^status\t5\tFile = ifeffit_cu\.chi$' "$m" || gui_fail "data not loaded: '$(gui_status 5)'"
# The k panel's x range follows the data (0.05..24.95) in the drawing.
gui_wait '^plotrange\t0\t0\.05\d*\t24\.95' "$m" || gui_fail "not drawn with the data: $(plot_range 0)"
plot_shot later.png
for range in "$K0 $K1" "$R0 $R1"; do
  n=$(area_count $range $RED later.png)
  [ "$n" -gt 50 ] || gui_fail "data loaded later not drawn in columns $range ($n pixels)"
done
gui_alive || gui_fail "velmora ended"
gui_stop
echo "plot menus: ok"

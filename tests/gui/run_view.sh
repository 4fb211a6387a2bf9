#!/usr/bin/env bash
# The 3D view as a user drives it: the eight render modes (screenshots kept
# as artifacts), background and resolution, "Default Settings"; turning,
# zooming and panning with the mouse and "Make Angles Zero"; picking a bond
# or, with "Select Bonds" off, the atom at that end of it; a window shrunk
# below its margins.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"
# A zinc bonded to two oxygens and two carbons in the view plane, and an
# unbonded nitrogen.
cat >lig.pdb <<'EOF'
HETATM    1 ZN   LIG A   1       0.000   0.000   0.000  1.00  0.00          ZN
HETATM    2 O1   LIG A   1       2.000   0.000   0.000  1.00  0.00           O
HETATM    3 O2   LIG A   1       0.000   2.000   0.000  1.00  0.00           O
HETATM    4 C3   LIG A   1      -2.000   0.000   0.000  1.00  0.00           C
HETATM    5 C4   LIG A   1       0.000  -2.000   0.000  1.00  0.00           C
HETATM    6 N5   LIG A   1       1.500   1.500   0.000  1.00  0.00           N
CONECT    1    2    3    4    5
END
EOF
gui_start lig.pdb
read -r X0 Y0 < <(gui_atom_xy 0)
read -r X1 Y1 < <(gui_atom_xy 1)
read -r X5 Y5 < <(gui_atom_xy 5)
S=$(((X1 - X0) / 2)) # pixels per Angstrom
[ "$S" -gt 10 ] || gui_fail "atoms too close on screen: Zn $X0,$Y0 O $X1,$Y1"
# Points of the model plane: on the Zn-O bond a quarter of the way from Zn,
# halfway along it, 0.8 A diagonally off Zn, and empty space 3.5 A below Zn.
QX=$((X0 + S / 2)) QY=$Y0
MX=$((X0 + S)) MY=$Y0
DX=$((X0 - S * 57 / 100)) DY=$((Y0 + S * 57 / 100))
EX=$X0 EY=$((Y0 + S * 7 / 2))

black() { gui_colour_near "$1" "0,0,0" 25; }
# Chooses entries of the view menu: "view_menu 7 4" hovers entry 7 until
# its sub-menu opens, then clicks entry 4 there. The menu opens a sub-menu
# only after the pointer has moved over its entry for a while.
view_menu() {
  local bx by x y k=0 n=$# e before end
  read -r bx by < <(gui_button_xy 2)
  gui_menu_open "$bx" "$by" 3
  for e in "$@"; do
    k=$((k + 1))
    read -r x y < <(gui_menu_entry_point "$e")
    before=$(gui_menu_windows | wc -l)
    end=$((SECONDS + GUI_PATIENCE))
    while :; do
      xdotool mousemove "$x" "$y" mousemove "$((x + 3))" "$((y + 1))"
      [ $k -eq $n ] && break
      [ "$(gui_menu_windows | wc -l)" -gt "$before" ] && break
      [ $SECONDS -le $end ] || gui_fail "sub-menu $e did not open"
      sleep 0.1
    done
  done
  xdotool click 1
  gui_until menu_closed || gui_fail "the menu did not close"
}
# Waits for a redraw in render mode $1 after trace line $2 and for the
# redraw once the menu has gone, then takes a shot.
shot_after() {
  gui_wait "^drawn\tstructure\t$1\t" "$2" || gui_fail "no redraw in mode $1"
  gui_wait_menu_redrawn "$2" || gui_fail "no redraw after the menu closed"
  gui_shot "$3"
}

# Render menu entries in order, the mode each sets, and what must show:
# b = a ball at the unbonded N, s = a stick on the Zn-O bond, f = space fill
# reaching 0.8 A off Zn, w = nothing at the unbonded N (wire-frame).
modes="1:7:WireFrame:w 2:0:BoldWireFrame:w 3:1:Stick:bs 4:2:BallAndStick:bs 5:5:ThinStick:bs
6:6:ThinBallAndStick:bs 7:3:Atoms:b 8:4:SpaceFill:bf"
for m in $modes; do
  IFS=: read -r entry mode name expect <<<"$m"
  mark=$(gui_mark)
  view_menu 7 "$entry"
  shot_after "$mode" "$mark" "render_$name.png"
  cp "render_$name.png" "$ARTIFACTS/view_render_$name${VELMORA_GL:+_$VELMORA_GL}.png"
  n=$(gui_pixel "render_$name.png" "$X5" "$Y5")
  bond=$(gui_pixel "render_$name.png" "$MX" "$MY")
  diag=$(gui_pixel "render_$name.png" "$DX" "$DY")
  case $expect in *b*) black "$n" && gui_fail "$name: no ball at N ($n)" ;; esac
  case $expect in *w*) black "$n" || gui_fail "$name: something drawn at the unbonded N ($n)" ;; esac
  case $expect in *s*) black "$bond" && gui_fail "$name: no stick on the bond ($bond)" ;; esac
  [ "$expect" = b ] && ! black "$bond" && gui_fail "$name: a bond drawn ($bond)"
  case $expect in *f*) black "$diag" && gui_fail "$name: atoms not space-filling ($diag)" ;;
    *) black "$diag" || gui_fail "$name: something 0.8 A off Zn ($diag)" ;; esac
  gui_alive || gui_fail "velmora ended in $name"
done

# "White" background, "Very High" resolution, then "Default Settings".
mark=$(gui_mark)
view_menu 9 4
shot_after 4 "$mark" white.png
gui_colour_near "$(gui_pixel white.png $((PIC_X + AW - 10)) $((PIC_Y + AH - 10)))" "255,255,255" 5 || gui_fail "background is not white"
mark=$(gui_mark)
view_menu 8 4
gui_wait '^drawn\tstructure' "$mark" || gui_fail "no redraw at Very High"
mark=$(gui_mark)
view_menu 12
shot_after 2 "$mark" defaults.png
gui_colour_near "$(gui_pixel defaults.png $((PIC_X + AW - 10)) $((PIC_Y + AH - 10)))" "0,0,0" 5 || gui_fail "default background is not black"
grep -qP '^menu\t3\t4\tBALL AND STICK$' "$TRACE" || gui_fail "Ball and Stick not shown marked"

# A left drag in empty space turns the view; the angles show it.
mark=$(gui_mark)
gui_press "$EX" "$EY" 1
for step in 10 20 30 40 50 60; do gui_move $((EX + step)) "$EY"; done
gui_release 1
gui_sync $((EX + 60)) "$EY" || gui_fail "no answer after turning"
gui_wait '^drawn\tstructure' "$mark" || gui_fail "no redraw after turning"
case "$(gui_status 3)" in "Euler Angles = 0.00  0.00  -0.00 "*) gui_fail "turning left the angles at zero" ;;
  "Euler Angles = "*) ;; *) gui_fail "view line: '$(gui_status 3)'" ;; esac
read -r tx _ < <(gui_atom_xy 1)
[ "$tx" -lt "$X1" ] || gui_fail "O1 did not turn toward the viewer's axis ($tx vs $X1)"

# Make Angles Zero.
mark=$(gui_mark)
view_menu 1
gui_wait '^status\t3\tEuler Angles = 0\.00  0\.00  -0\.00  \|  Translate = 0\.000A  0\.000A  0\.000A $' "$mark" ||
  gui_fail "Make Angles Zero: '$(gui_status 3)'"

# A middle drag to the right by a tenth of the drawing area brings the
# model nearer by a share of its distance: the Zn-O bond (at the depth of
# the origin) is drawn longer by e^0.2. Further drags stop while the model
# is still beyond the near plane: its balls are drawn whole, never cut.
zoom_right() {
  local mark step
  mark=$(gui_mark)
  gui_press "$EX" "$EY" 2
  for step in 1 2 3; do gui_move $((EX + $1 * step / 3)) "$EY"; done
  gui_release 2
  gui_sync "$EX" "$EY" || gui_fail "no answer after zooming"
  gui_wait '^drawn\tstructure' "$mark" || gui_fail "no redraw after zooming"
}
zoom_right $((AW / 10))
gui_wait '^status\t3\t.*Translate = 0\.000A  0\.000A  [1-9][0-9.]*A $' 1 || gui_fail "zoom: '$(gui_status 3)'"
read -r zx0 _ < <(gui_atom_xy 0)
read -r zx1 _ < <(gui_atom_xy 1)
ratio=$(( (zx1 - zx0) * 1000 / (X1 - X0) ))
[ "$ratio" -ge 1195 ] && [ "$ratio" -le 1250 ] || gui_fail "zoom by a tenth of the width: bond drawn $ratio/1000 as long"
for k in 1 2 3; do zoom_right $((AW / 2)); done
tz=$(gui_status 3 | sed -E 's/.*Translate = .*A  (-?[0-9.]+)A $/\1/')
zoom_right $((AW / 2))
[ "$(gui_status 3 | sed -E 's/.*Translate = .*A  (-?[0-9.]+)A $/\1/')" = "$tz" ] ||
  gui_fail "zooming went on past the near plane: $tz -> '$(gui_status 3)'"
mark=$(gui_mark)
view_menu 1
gui_wait_menu_redrawn "$mark" || gui_fail "no redraw after Make Angles Zero"

# A right drag pans: the model's origin follows the mouse.
mark=$(gui_mark)
gui_press "$EX" "$EY" 3
for step in 10 20 30 40; do gui_move $((EX + step)) "$EY"; done
gui_release 3
gui_sync $((EX + 40)) "$EY" || gui_fail "no answer after panning"
gui_wait '^drawn\tstructure' "$mark" || gui_fail "no redraw after panning"
read -r px py < <(gui_atom_xy 0)
[ $((px - X0 - 40)) -ge -2 ] && [ $((px - X0 - 40)) -le 2 ] && [ "$py" -eq "$Y0" ] ||
  gui_fail "pan moved Zn from $X0,$Y0 to $px,$py"
mark=$(gui_mark)
view_menu 1
gui_wait_menu_redrawn "$mark" || gui_fail "no redraw after Make Angles Zero"

# A right click on the bond picks the bond; with "Select Bonds" off the
# same click picks the zinc at that end.
# The bond is reported while the button holds it.
mark=$(gui_mark)
gui_press "$QX" "$QY" 3
gui_wait '^status\t2\tBOND \(' "$mark" || gui_fail "no bond picked: '$(gui_status 2)'"
case "$(gui_status 2)" in *"Zn("*" - O("*" : 2.0000A") ;; *) gui_fail "bond form: '$(gui_status 2)'" ;; esac
gui_release 3
view_menu 2 2
mark=$(gui_mark)
gui_click "$QX" "$QY" 3
gui_wait '^status\t2\tATOM Zn\(' "$mark" || gui_fail "bond half did not pick its atom: '$(gui_status 2)'"
view_menu 2 1

# Picks Zn, O1, N5: the Zn-O bond is drawn whole in the second pick's
# green, the unbonded Zn-N pair joined by a dashed line in the third's red.
read -r bx by < <(gui_button_xy 0)
gui_click "$bx" "$by" 1
for a in "$X0 $Y0" "$X1 $Y1" "$X5 $Y5"; do
  mark=$(gui_mark)
  gui_click $a 3
  gui_wait '^drawn\tstructure' "$mark" || gui_fail "no redraw after picking at $a"
done
gui_wait '^status\t2\tAngle ATOM : ' 1 || gui_fail "three picks not reported: '$(gui_status 2)'"
gui_sync "$X5" "$Y5" || gui_fail "no answer after the picks"
gui_shot picks.png
cp picks.png "$ARTIFACTS/view_picks${VELMORA_GL:+_$VELMORA_GL}.png"
green() { local r g b; IFS=, read -r r g b <<<"$1"; [ $((g - r)) -gt 80 ] && [ $((g - b)) -gt 80 ]; }
red() { local r g b; IFS=, read -r r g b <<<"$1"; [ $((r - g)) -gt 80 ] && [ $((r - b)) -gt 80 ]; }
for f in 30 50 70; do
  c=$(gui_pixel picks.png $((X0 + (X1 - X0) * f / 100)) "$Y0")
  green "$c" || gui_fail "Zn-O bond at $f% is not green ($c)"
done
dashes=0 gaps=0
for k in $(seq 20 80); do
  c=$(gui_pixel picks.png $((X0 + (X5 - X0) * k / 100)) $((Y0 + (Y5 - Y0) * k / 100)))
  if red "$c"; then dashes=$((dashes + 1)); elif black "$c"; then gaps=$((gaps + 1)); fi
done
[ $dashes -gt 10 ] && [ $gaps -gt 10 ] || gui_fail "Zn-N not dashed: $dashes red and $gaps black samples"

# A window smaller than its margins keeps drawing; back to full size.
mark=$(gui_mark)
xdotool windowsize "$WID" 40 30
gui_wait '^drawn\tstructure' "$mark" || gui_fail "velmora ended in a tiny window"
mark=$(gui_mark)
xdotool windowsize "$WID" "$WW" "$WH"
gui_wait '^drawn\tstructure' "$mark" || gui_fail "no redraw after growing the window"
gui_alive || gui_fail "velmora ended"
echo "view: ok"

#!/usr/bin/env bash
# The view and operations menus: all eight render modes (a screenshot of
# each is kept in the build folder), backgrounds, resolution, "Default
# Settings", "Make Angles Zero" after turning the model, the operation button;
# menus made when the pointer first reaches them.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"
gui_start "$FIXTURES/feffinp/feff10_Zn_Tetraimidazole_RM.inp"
read -r ex ey < <(gui_button_xy 2)   # "Edit": its right button opens the view menu

view_menu() {
  local m
  m=$(gui_mark)
  gui_menu_open "$ex" "$ey" 3
  gui_menu_choose "$@"
  LAST_MARK=$m
}

# "Check for Bonds" (edit menu, left button on "Edit") adds the bonds to the
# model and to the FEFF input page.
count_before=$(grep -P '^page\t1\t' "$TRACE" | tail -n1 | cut -f5)
m=$(gui_mark)
gui_menu_open "$ex" "$ey" 1
gui_menu_choose 17
gui_wait '^choose\t5\t17$' "$m" || gui_fail "Check for Bonds not chosen"
gui_wait_menu_redrawn "$m" || gui_fail "not redrawn after Check for Bonds"
count_after=$(grep -P '^page\t1\t' "$TRACE" | tail -n1 | cut -f5)
[ "$count_after" -gt "$count_before" ] || gui_fail "no bond lines: $count_before -> $count_after lines"

names=(WireFrame "Bold WireFrame" Stick "Ball and Stick" "Thin Stick" "Thin Ball and Stick" Atoms SpaceFill)
modes=(7 0 1 2 5 6 3 4)
for k in 1 2 3 4 5 6 7 8; do
  name=${names[k - 1]}
  upper=$(echo "$name" | tr a-z A-Z)
  view_menu 7 "$k"
  gui_wait "^drawn\tstructure\t${modes[k - 1]}\t1$" "$LAST_MARK" || gui_fail "render '$name' not drawn"
  gui_wait "^menu\t3\t$k\t$upper$" "$LAST_MARK" || gui_fail "render entry '$name' not marked"
  gui_wait_menu_redrawn "$LAST_MARK" || gui_fail "render '$name' not redrawn after the menu closed"
  gui_shot "render_$k.png"
  cp "render_$k.png" "$ARTIFACTS/render_$(echo "$name" | tr ' A-Z' '_a-z').png"
done
# In "SpaceFill" the picture differs from "WireFrame".
cmp -s render_1.png render_8.png && gui_fail "WireFrame and SpaceFill look the same"

# Backgrounds: the empty corner of the drawing area takes the colour.
bgs=("0,0,0" "38,38,38" "215,207,199" "255,255,255")
for k in 4 2 3; do
  view_menu 9 "$k"
  gui_wait "^drawn\tstructure\t4\t$k$" "$LAST_MARK" || gui_fail "background $k not drawn"
  gui_wait_menu_redrawn "$LAST_MARK" || gui_fail "background $k not redrawn after the menu closed"
  gui_shot bg.png
  c=$(gui_pixel bg.png $((PIC_X + AW - 10)) $((PIC_Y + AH - 10)))
  gui_colour_near "$c" "${bgs[k - 1]}" 4 || gui_fail "background $k is $c"
done
view_menu 8 4   # Very High
gui_wait "^menu\t1\t4\tVERY HIGH$" "$LAST_MARK" || gui_fail "resolution not marked"
view_menu 2 2   # Select Bonds off
gui_wait "^menu\t4\t2\tOFF$" "$LAST_MARK" || gui_fail "select bonds not marked"

# Default Settings: Ball and Stick, Black, Medium, bonds on, each marked.
view_menu 12
gui_wait "^drawn\tstructure\t2\t1$" "$LAST_MARK" || gui_fail "defaults not drawn"
for want in "3\t4\tBALL AND STICK" "2\t1\tBLACK" "1\t2\tMEDIUM" "4\t1\tON" "3\t8\tSpaceFill" "2\t3\tOff White"; do
  gui_wait "^menu\t$want$" "$LAST_MARK" || gui_fail "after Default Settings no 'menu $want'"
done

# "Redraw Everything" repaints the menu-bar buttons with the delayed redraw.
view_menu 13
gui_wait '^choose\t0\t13$' "$LAST_MARK" || gui_fail "Redraw Everything not chosen"
gui_wait '^button\t6\t' "$LAST_MARK" || gui_fail "buttons not repainted after Redraw Everything"

# Turning the model shows new angles; "Make Angles Zero" puts them back.
m=$(gui_mark)
dx=$((PIC_X + AW - 100)) dy=$((PIC_Y + AH - 50))
gui_press "$dx" "$dy" 1
xdotool mousemove --window "$WID" $((dx + 40)) $((dy - 20)) mousemove --window "$WID" $((dx + 80)) $((dy - 40))
gui_release 1
gui_wait '^status\t3\tEuler Angles = (?!0\.00  0\.00  -0\.00 )' "$m" || gui_fail "the drag did not turn the model: '$(gui_status 3)'"
view_menu 1
gui_wait '^status\t3\tEuler Angles = 0\.00  0\.00  -0\.00  \|  Translate = 0\.000A  0\.000A  0\.000A $' "$LAST_MARK" ||
  gui_fail "Make Angles Zero: '$(gui_status 3)'"

# The operations menu names the operation button; without picks the
# operation cannot start and the editor goes back to "Select Atoms".
read -r ox oy < <(gui_button_xy 1)
m=$(gui_mark)
gui_menu_open "$ox" "$oy" 3
gui_menu_choose 2
gui_wait '^button\t1\t\d\tRock$' "$m" || gui_fail "operation button not renamed"
gui_wait '^menu\t6\t2\tROCK$' "$m" || gui_fail "Rock not marked"
gui_wait '^status\t2\tRock : .*\(not enough ATOMS selected\)' "$m" || gui_fail "pick line: '$(gui_status 2)'"
gui_wait '^status\t1\tSelect Atoms \| ' "$m" || gui_fail "mode line: '$(gui_status 1)'"
gui_alive || gui_fail "velmora ended"

# The menus are made after the first picture; held back
# (VELMORA_MENUS_ON_DEMAND=1) they are made when the pointer reaches a
# window that has one, and the press there opens its menu as before.
# The pointer goes to the screen's corner, clear of every window the next
# start makes.
xdotool mousemove 1279 1023
[ "$(xdotool getmouselocation | cut -d' ' -f1-2)" = "x:1279 y:1023" ] ||
  gui_fail "the pointer did not reach the corner: $(xdotool getmouselocation)"
gui_stop
VELMORA_MENUS_ON_DEMAND=1 gui_start "$FIXTURES/feffinp/feff10_Zn_Tetraimidazole_RM.inp"
grep -qP '^menus\tmade$' "$TRACE" && gui_fail "menus made before the pointer reached one"
view_menu 7 3
gui_wait '^menus\tmade$' "$LAST_MARK" || gui_fail "menus not made on demand"
gui_wait "^drawn\tstructure\t1\t1$" "$LAST_MARK" || gui_fail "Stick not drawn from a menu made on demand"
gui_wait "^menu\t3\t3\tSTICK$" "$LAST_MARK" || gui_fail "Stick not marked in a menu made on demand"
echo "menus: ok"

#!/usr/bin/env bash
# Colour schemes: "Colours" -> "CPK (Jmol)" chosen through the real view
# menu turns nitrogen blue and oxygen red (in the element table's own
# colours nitrogen is red-brown and oxygen blue), on the impostor path and
# on the fixed-function one; "Default Settings" brings the table's colours
# back.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"
cp "$SRC/examples/zn_cys4.pdb" cys.pdb
# The element of each atom, in table order (no atom of this file is hidden).
"$VELMORA" cys.pdb -save=cys.xyz >/dev/null 2>&1 || gui_fail "cannot save the model as XYZ"
awk 'NR > 2 { print NR - 3, $1 }' cys.xyz >elements.txt
[ "$(grep -c ' N$' elements.txt)" = 4 ] && [ "$(grep -c ' O$' elements.txt)" = 4 ] || gui_fail "unexpected atoms: $(cat elements.txt)"

# How many atoms of element $2 show colour class $3 (red, blue) at their
# centres in screenshot $1.
count_lit() {
  local n=0 i el x y c
  while read -r i el; do
    [ "$el" = "$2" ] || continue
    read -r x y < <(gui_atom_xy "$i")
    c=$(gui_pixel "$1" "$x" "$y")
    local IFS=,
    read -r r g b <<<"$c"
    unset IFS
    case $3 in
      red) [ $((r - b)) -gt 60 ] && [ $((r - g)) -gt 60 ] && n=$((n + 1)) ;;
      blue) [ $((b - r)) -gt 60 ] && [ $((b - g)) -gt 40 ] && n=$((n + 1)) ;;
    esac
  done <elements.txt
  echo "$n"
}

for path in impostor fixed; do
  if [ $path = fixed ]; then export VELMORA_GL=fixed; else unset VELMORA_GL; fi
  gui_start cys.pdb
  grep -qP "^render\t$path$" "$TRACE" || gui_fail "not on the $path path"
  grep -qP '^colours\telement$' "$TRACE" || gui_fail "the element colours are not traced at start"
  gui_shot "element_$path.png"
  n_red=$(count_lit "element_$path.png" N red) o_blue=$(count_lit "element_$path.png" O blue)
  [ "$n_red" -ge 2 ] && [ "$o_blue" -ge 2 ] ||
    gui_fail "$path: element colours: $n_red nitrogens red-brown, $o_blue oxygens blue"

  # View menu (right button on "Edit"), its last entry "Colours", then "CPK (Jmol)".
  m=$(gui_mark)
  read -r ex ey < <(gui_button_xy 2)
  gui_menu_open "$ex" "$ey" 3
  gui_menu_choose 14 2
  gui_wait '^choose\t29\t2$' "$m" || gui_fail "$path: CPK not chosen"
  gui_wait '^colours\tcpk$' "$m" || gui_fail "$path: the CPK colours were not drawn"
  gui_wait '^menu\t29\t2\tCPK \(JMOL\)$' "$m" || gui_fail "$path: CPK not marked"
  gui_wait_menu_redrawn "$m" || gui_fail "$path: no redraw after the menu"
  gui_shot "cpk_$path.png"
  cp "cpk_$path.png" "$ARTIFACTS/colours_cpk_$path.png"
  n_blue=$(count_lit "cpk_$path.png" N blue) o_red=$(count_lit "cpk_$path.png" O red)
  [ "$n_blue" -ge 2 ] && [ "$o_red" -ge 2 ] ||
    gui_fail "$path: CPK colours: $n_blue nitrogens blue, $o_red oxygens red"
  [ "$(count_lit "cpk_$path.png" N red)" = 0 ] || gui_fail "$path: a nitrogen still red-brown"

  # "Default Settings" (view menu entry 12) restores the element colours.
  m=$(gui_mark)
  gui_menu_open "$ex" "$ey" 3
  gui_menu_choose 12
  gui_wait '^colours\telement$' "$m" || gui_fail "$path: Default Settings kept the CPK colours"
  gui_wait_menu_redrawn "$m" || gui_fail "$path: no redraw after Default Settings"
  gui_shot "back_$path.png"
  [ "$(count_lit "back_$path.png" N red)" -ge 2 ] || gui_fail "$path: the element colours did not come back"
  gui_stop
done
unset VELMORA_GL
echo "colours: ok"

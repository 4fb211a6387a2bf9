#!/usr/bin/env bash
# Picking atoms with the mouse in "Select Atoms": right clicks pick for good
# (up to four), a fifth or a left click only while held; the reports in the
# status line and the info page; the highlight colours; the "Select Atoms"
# button clears the picks.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"
# Six atoms in the view plane, none in front of another.
gui_start "$SRC/tests/gui/data/plane.inp"
# Carbon is drawn grey: no channel stands out.
grey_atom() {
  local d1=$(($1 - $2)) d2=$(($2 - $3))
  [ "$1" -gt 60 ] && [ ${d1#-} -lt 30 ] && [ ${d2#-} -lt 30 ]
}
for i in 0 1 2 3 4 5; do
  read -r "X$i" "Y$i" < <(gui_atom_xy $i)
done

# Green for the first pick.
m=$(gui_mark)
gui_click "$X0" "$Y0" 3
gui_wait '^status\t2\tATOM ' "$m" || gui_fail "no atom report after a right click"
case "$(gui_status 2)" in "ATOM Zn("*") : Zinc - Zn : Group = None ") ;; *) gui_fail "atom form: '$(gui_status 2)'" ;; esac
gui_wait '^drawn' "$m" || gui_fail "not redrawn after the first pick"
gui_shot one.png
IFS=, read -r r g b < <(gui_pixel one.png "$X0" "$Y0")
[ $((g - r)) -gt 80 ] && [ $((g - b)) -gt 80 ] || gui_fail "first pick is not green: $r,$g,$b"

# A second pick: the distance and the info page.
m=$(gui_mark)
gui_click "$X1" "$Y1" 3
gui_wait '^status\t2\tDistance ATOM : ' "$m" || gui_fail "no distance report"
case "$(gui_status 2)" in *" = 2.0000A") ;; *) gui_fail "distance: '$(gui_status 2)'" ;; esac
gui_wait '^row\t0\t\d+\t\d+\tDistances:' "$m" || gui_fail "info page has no distances"
gui_rows 0 | grep -qP '\t  O\(\d+:\d+\) : 2\.0000A$' || gui_fail "info page lacks the O distance: $(gui_rows 0)"

# Four picks, then a fifth held: shown while held, dropped on release.
gui_click "$X2" "$Y2" 3
gui_click "$X3" "$Y3" 3
m=$(gui_mark)
gui_press "$X4" "$Y4" 3
gui_wait '^status\t2\tATOM C\(' "$m" || gui_fail "the fifth atom is not reported while held"
gui_wait '^row\t1\t\d+\t1\t.* C4 ' "$m" || gui_fail "the fifth atom's input line is not marked while held"
m=$(gui_mark)
gui_release 3
gui_wait '^status\t2\tSelected Atoms : ' "$m" || gui_fail "four picks not reported after the release"
[ "$(gui_status 2 | grep -o ' | ' | wc -l)" -eq 3 ] || gui_fail "not four picks: '$(gui_status 2)'"
gui_wait '^drawn' "$m" || gui_fail "not redrawn after the release"
gui_shot four.png
cp four.png "$ARTIFACTS/picking_four.png"
IFS=, read -r r g b < <(gui_pixel four.png "$X4" "$Y4")
grey_atom "$r" "$g" "$b" || gui_fail "the fifth atom stayed highlighted: $r,$g,$b"
IFS=, read -r r g b < <(gui_pixel four.png "$X2" "$Y2")
[ $((r - g)) -gt 80 ] && [ $((r - b)) -gt 80 ] || gui_fail "third pick is not red: $r,$g,$b"
IFS=, read -r r g b < <(gui_pixel four.png "$X3" "$Y3")
[ $((b - r)) -gt 80 ] && [ $((b - g)) -gt 80 ] || gui_fail "fourth pick is not blue: $r,$g,$b"

# The "Select Atoms" button clears everything.
m=$(gui_mark)
read -r bx by < <(gui_button_xy 0)
gui_click "$bx" "$by" 1
gui_wait '^status\t2\t$' "$m" || gui_fail "selection line not cleared"
gui_wait '^page\t0\t0\t0\t0$' "$m" || gui_fail "info page not cleared"

# A left click shows a pick only while the button is held.
m=$(gui_mark)
gui_press "$X5" "$Y5" 1
gui_wait '^status\t2\tATOM C\(' "$m" || gui_fail "left press reports nothing"
m=$(gui_mark)
gui_release 1
gui_wait '^drawn' "$m" || gui_fail "not redrawn after the release"
gui_shot left.png
IFS=, read -r r g b < <(gui_pixel left.png "$X5" "$Y5")
grey_atom "$r" "$g" "$b" || gui_fail "a left click left a pick behind: $r,$g,$b"
gui_alive || gui_fail "velmora ended"
echo "picking: ok"

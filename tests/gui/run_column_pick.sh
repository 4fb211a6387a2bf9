#!/usr/bin/env bash
# Dragging the border between the picture and the text columns lays the
# picture out again at once: the structure is drawn in the wider picture
# and a right click on an atom there picks that atom (the pick and the
# drawing share one projection), on both drawing paths.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"
cp "$SRC/examples/zn_cys4.pdb" cys.pdb
for path in impostor fixed; do
  if [ $path = fixed ]; then export VELMORA_GL=fixed; else unset VELMORA_GL; fi
  gui_start cys.pdb
  aw0=$AW
  # The left button on the information column's bevel drags its left
  # edge: 120 pixels to the right narrows it and widens the picture.
  m=$(gui_mark)
  gui_press $((INFO_X + 2)) "$MID_Y" 1
  gui_move $((INFO_X + 122)) "$MID_Y"
  gui_wait "^layout\t0\t30\t$((aw0 + 120))\t" "$m" || gui_fail "$path: the column did not follow: $(grep -P '^layout\t' "$TRACE" | tail -n1)"
  gui_release 1
  gui_wait '^drawn\tstructure\t' "$GUI_AT" || gui_fail "$path: no redraw after the drag"
  gui_sync "$MID_X" "$MID_Y" || gui_fail "$path: no answer after the drag"
  gui_layout
  [ "$AW" = $((aw0 + 120)) ] || gui_fail "$path: picture $AW wide after the drag"
  # The atoms as drawn now lie across the wider picture.
  read -r right rx ry < <(awk -F'\t' '$1 == "atom" { x[$2] = $3; y[$2] = $4 } END { for (i in x) print i, int(x[i] + 0.5), int(y[i] + 0.5) }' "$TRACE" | sort -k2,2n | tail -n1)
  [ "$rx" -gt $((PIC_X + aw0)) ] || gui_fail "$path: the structure was not drawn across the wider picture (rightmost atom at $rx)"
  # A right click on the atom drawn furthest right picks it, and one on the
  # atom furthest left too.
  read -r left lx ly < <(awk -F'\t' -v x0=$((PIC_X + 110)) '$1 == "atom" { x[$2] = $3; y[$2] = $4 } END { for (i in x) if (x[i] > x0) print i, int(x[i] + 0.5), int(y[i] + 0.5) }' "$TRACE" | sort -k2,2n | head -n1)
  for a in "$right $rx $ry" "$left $lx $ly"; do
    read -r i x y <<<"$a"
    m=$(gui_mark)
    gui_click "$x" "$y" 3
    gui_wait "^status\t2\tATOM [^ ]*\([0-9]+:$i\) : " "$m" ||
      gui_fail "$path: a right click at $x,$y did not pick atom $i: '$(gui_status 2)'"
    # "Select Atoms" again clears the pick for the next one.
    m=$(gui_mark)
    read -r bx by < <(gui_button_xy 0)
    gui_click "$bx" "$by" 1
    gui_wait '^status	2	$' "$m" || gui_fail "$path: the pick was not cleared"
  done
  gui_stop
done
unset VELMORA_GL
echo "column_pick: ok"

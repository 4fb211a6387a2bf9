#!/usr/bin/env bash
# Clusters made in the window: a crystal CIF opened without -central asks
# for the absorbing site (OK builds the cluster, Cancel leaves the window
# empty); "Cluster Around Atom..." cuts a protein around the picked atom as
# the batch command line does; "Save as PDB" and "Save as XYZ" write the
# cluster as it stands, and the saved PDB reads back to the same atoms.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"

atoms_drawn() { # atom positions traced after the last redraw
  awk -F'\t' '$1 == "drawn" { n = 0 } $1 == "atom" { n++ } END { print n }' "$TRACE"
}
# The model fitted to the picture, as at start-up: every atom drawn inside
# the drawing area, and the cluster across at least a quarter of its shorter
# side (a cut cluster once stayed a few dozen pixels wide at the whole
# protein's distance).
check_fitted() { # WHAT
  gui_layout
  local span
  span=$(awk -F'\t' -v x0="$PIC_X" -v y0="$PIC_Y" -v w="$AW" -v h="$AH" '
    $1 == "drawn" { n = 0; lx = ly = 1e9; hx = hy = -1e9; out = 0 }
    $1 == "atom" { n++; if ($3 < lx) lx = $3; if ($3 > hx) hx = $3; if ($4 < ly) ly = $4; if ($4 > hy) hy = $4
                   if ($3 < x0 || $3 > x0 + w || $4 < y0 || $4 > y0 + h) out++ }
    END { s = (hx - lx > hy - ly) ? hx - lx : hy - ly; m = w < h ? w : h; printf "%d %d %d\n", out, s, m }' "$TRACE")
  read -r out s m <<<"$span"
  [ "$out" = 0 ] || gui_fail "$1: $out atoms drawn outside the picture"
  [ $((s * 4)) -ge "$m" ] || gui_fail "$1: the cluster spans $s pixels of a $m-pixel picture"
}
# Atom lines of a FEFF input file.
inp_atoms() { awk '/^ATOMS/{a=1;next} /^\*\*GROUPS/{a=0} a&&NF>=4&&$1+0==$1{n++} END{print n+0}' "$1"; }
# Keys typed into the open dialog: the pointer rests on the drawing area
# beside the dialog, which the keys reach without a window manager.
dialog_keys() { xdotool mousemove --window "$WID" 100 420 key --delay 20 "$@"; }
# "Cancel" of the open dialog, as last traced: the middle of three 60 x 22
# buttons, 27 pixels above its bottom.
cancel_xy() {
  local x y w h
  gui_wait '^dialogbox\t' || gui_fail "no dialog box in the trace"
  read -r x y w h _ < <(grep -P '^dialogbox\t' "$TRACE" | tail -n1 | cut -f2-)
  echo "$((x + w / 2)) $((y + h - 16))"
}

# --- A crystal: the site dialog lists the sites and builds the cluster.
gui_start "$FIXTURES/cif/Cu_AMCSD-0011145.cif"
gui_wait '^dialog\topen\tAbsorbing Site$' || gui_fail "no site dialog"
gui_wait '^field\t0\t0\tCu$' || gui_fail "the site field does not start at Cu"
gui_wait '^row\t0\t2\t0\t1  Cu  Cu       4  1    0\.00000' || gui_fail "the sites are not listed: $(gui_rows 0)"
gui_wait '^status\t1\tChoose the absorbing site of the crystal$' || gui_fail "mode line: '$(gui_status 1)'"
[ "$(atoms_drawn)" = 0 ] || gui_fail "atoms drawn before a site was chosen"
# A wrong radius is refused in the dialog; then 4.5 A: 1 + 12 + 6 + 24 atoms.
m=$(gui_mark)
dialog_keys Tab ctrl+k minus 1 Return
gui_wait '^field\t1\t1\t-1$' "$m" || gui_fail "radius -1 not flagged"
m=$(gui_mark)
dialog_keys BackSpace BackSpace 4 period 5 Return
gui_wait '^dialog\tclosed' "$m" || gui_fail "OK did not close the site dialog"
gui_wait '^status\t2\tCluster of 43 atoms within 4\.5 A of Cu$' "$m" || gui_fail "cluster line: '$(gui_status 2)'"
gui_wait '^drawn\tstructure' "$m" || gui_fail "the cluster was not drawn"
gui_sync 100 420
[ "$(atoms_drawn)" = 43 ] || gui_fail "$(atoms_drawn) atoms drawn, expected 43"
check_fitted "crystal cluster"
# The input page is composed again: the absorber at the origin in potential 0.
gui_wait '^row\t1\t\d+\t\d\tATOMS' "$m" || gui_fail "no ATOMS in the input page: $(gui_rows 1 | head)"
gui_wait '^row\t1\t\d+\t\d\t +0\.0+ +0\.0+ +0\.0+ +0 ' "$m" || gui_fail "no absorber at the origin in potential 0"
gui_stop

# --- Cancel leaves the window empty and says so.
gui_start "$FIXTURES/cif/NiO_calColor.cif"
gui_wait '^button\t\d+\t1\tCancel$' || gui_fail "no Cancel button"
m=$(gui_mark)
gui_click $(cancel_xy) 1
gui_wait '^dialog\tclosed' "$m" || gui_fail "Cancel did not close the site dialog"
gui_wait '^status\t1\tNo absorbing site chosen: nothing was loaded$' "$m" || gui_fail "mode line: '$(gui_status 1)'"
gui_alive || gui_fail "Cancel ended the program"
gui_wait '^status\t0\tFile = NiO_calColor\.cif   $' "$m" || gui_fail "file line: '$(gui_status 0)'"
gui_sync 100 420
[ "$(atoms_drawn)" = 0 ] || gui_fail "atoms drawn after Cancel"
gui_stop

# --- Opened through the Files menu, cancelled, opened again: each window
# the menu opens asks for the site. A window opened from the menu is a
# program of its own, which starts the trace file afresh: the trace of the
# window before it is moved aside first.
files_open_cif() { # WINDOW: "Open PDB" of its Files menu, answered with nio.cif
  read -r fx fy < <(gui_button_xy 6)
  xdotool mousemove --window "$1" "$fx" "$fy" click 1
  gui_until menu_open || gui_fail "no Files menu"
  gui_menu_choose 2                     # "Open PDB"
  local d
  d=$(timeout "$GUI_PATIENCE" xdotool search --sync --onlyvisible --name '^Open PDB File$' 2>/dev/null | head -n1)
  [ -n "$d" ] || gui_fail "no open dialog"
  xdotool windowfocus --sync "$d"
  # Ctrl+L puts the focus in the chooser's location entry (typing into the
  # file list would search instead).
  local answer=(key --clearmodifiers ctrl+l ctrl+a type --delay 10 "$SCRATCH/nio.cif")
  xdotool "${answer[@]}"
  gui_return_until_gone 'Open PDB File' "$d" "take nio.cif" "${answer[@]}"
}
# The window a menu opened: the newest velmora window, and its program.
newest_window() { xdotool search --onlyvisible --name '^velmora$' | tail -n1; }
cp "$FIXTURES/cif/NiO_calColor.cif" nio.cif
gui_start "$FIXTURES/pdb/2dsx_rubredoxin_FeCys4.pdb"
for round in 1 2; do
  [ $round = 1 ] && from=$WID || from=$opened
  mv "$TRACE" "trace_before_$round.txt"
  files_open_cif "$from"
  gui_until test -f "$TRACE" || gui_fail "round $round: no new window"
  gui_wait '^dialog\topen\tAbsorbing Site$' || gui_fail "round $round: the site dialog did not show"
  gui_wait '^button\t\d+\t1\tCancel$' || gui_fail "round $round: no Cancel button"
  opened=$(newest_window)
  [ -n "$opened" ] && [ "$opened" != "$from" ] || gui_fail "round $round: no window of its own"
  m=$(gui_mark)
  xdotool mousemove --window "$opened" $(cancel_xy) click 1
  gui_wait '^status\t1\tNo absorbing site chosen: nothing was loaded$' "$m" || gui_fail "round $round: Cancel: '$(gui_status 1)'"
done
# The programs the menus started: each window's child, by its process id.
child=$(ps -o pid= --ppid "$VPID" | xargs -r ps -o pid=,comm= -p | awk '$2 == "velmora" { print $1 }')
grandchild=$([ -n "$child" ] && ps -o pid= --ppid "$child" | xargs -r ps -o pid=,comm= -p | awk '$2 == "velmora" { print $1 }')
[ -n "$child" ] && [ -n "$grandchild" ] || gui_fail "the windows opened from the menus are not there"
kill $grandchild $child
gui_stop

# --- "Cluster Around Atom..." on a protein around the picked atom.
protein=$FIXTURES/pdb/2dsx_rubredoxin_FeCys4.pdb
gui_start "$protein"
# The atom drawn nearest the middle of the drawing area.
read -r ax ay < <(awk -F'\t' '$1 == "drawn" { best = 1e9 } $1 == "atom" {
    d = ($3 - 300) ^ 2 + ($4 - 250) ^ 2; if (d < best) { best = d; x = $3; y = $4 } }
    END { printf "%d %d\n", x + 0.5, y + 0.5 }' "$TRACE")
m=$(gui_mark)
gui_click "$ax" "$ay" 3
gui_wait '^status\t2\tATOM ' "$m" || gui_fail "no atom picked at $ax,$ay"
read -r ex ey < <(gui_button_xy 2)
m=$(gui_mark)
gui_menu_open "$ex" "$ey" 1
gui_menu_choose 14 7                    # "Restrict Atoms" -> "Cluster Around Atom..."
gui_wait '^dialog\topen\tCluster Around Atom$' "$m" || gui_fail "no cluster dialog"
gui_wait '^field\t0\t0\t' "$m" || gui_fail "no atom field"
selector=$(tail -n "+$m" "$TRACE" | grep -P '^field\t0\t0\t' | head -n1 | cut -f4)
[[ $selector =~ ^[A-Z0-9]*/?-?[0-9]+[A-Z]?/[A-Z0-9\']+$ ]] || gui_fail "picked atom shown as '$selector'"
m=$(gui_mark)
dialog_keys Tab ctrl+k 5 Return
gui_wait '^dialog\tclosed' "$m" || gui_fail "OK did not close the cluster dialog"
gui_wait '^status\t2\tCluster of [0-9]+ atoms within 5 A of ' "$m" || gui_fail "cluster line: '$(gui_status 2)'"
kept=$(sed -n "${GUI_AT}p" "$TRACE" | awk '{ print $5 }')
gui_wait '^status\t16\t \| Undo Cluster Around Atom$' "$m" || gui_fail "no undo step: '$(gui_top_bar)'"
gui_sync 100 420
[ "$(atoms_drawn)" = "$kept" ] || gui_fail "$(atoms_drawn) atoms drawn, the cut kept $kept"
check_fitted "protein cluster"
# The batch cut of the same atom keeps the same atoms.
"$VELMORA" "$protein" "-central=$selector" -radius=5 -save=batch.inp >batch.out 2>&1 || gui_fail "batch cut: $(cat batch.out)"
[ "$(inp_atoms batch.inp)" = "$kept" ] || gui_fail "the batch cut keeps $(inp_atoms batch.inp) atoms, the window $kept"

# --- "Save as PDB" and "Save as XYZ" write the cluster as it stands.
read -r fx fy < <(gui_button_xy 6)
gui_menu_open "$fx" "$fy" 1
gui_menu_choose 12                      # "Save as PDB"
gui_save_through "Save PDB File" cluster.pdb
gui_menu_open "$fx" "$fy" 1
gui_menu_choose 13                      # "Save as XYZ"
gui_save_through "Save XYZ File" cluster.xyz
[ "$(head -n1 cluster.xyz)" = "$kept" ] || gui_fail "XYZ count line '$(head -n1 cluster.xyz)', expected $kept"
[ "$(grep -c '^ATOM\|^HETATM' cluster.pdb)" = "$kept" ] || gui_fail "$(grep -c '^ATOM\|^HETATM' cluster.pdb) PDB atoms, expected $kept"
# Read back: the same atoms at the same places. Reading centres the model
# on its mean, the window kept the absorber at the origin: the two XYZ
# files differ by one shift.
"$VELMORA" cluster.pdb -save=back.xyz >back.out 2>&1 || gui_fail "the saved PDB does not read: $(cat back.out)"
paste <(tail -n +3 cluster.xyz) <(tail -n +3 back.xyz) | awk '
  NR == 1 { for (k = 2; k <= 4; k++) s[k] = $(k + 4) - $k }
  { if ($1 != $5) bad++; for (k = 2; k <= 4; k++) { d = $(k + 4) - $k - s[k]; if (d > 0.002 || d < -0.002) bad++ } }
  END { exit (bad > 0 || NR == 0) }' || gui_fail "the saved PDB reads back to other atoms"
gui_alive || gui_fail "velmora ended"
echo "cluster dialogs: ok"

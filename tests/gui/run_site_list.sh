#!/usr/bin/env bash
# The crystal site dialog lists every site whole: element, name,
# multiplicity, occupancy and the coordinates as the file writes them, in
# a dialog as wide as its longest row and inside the window, on a
# 1280 x 1024 and a 1366 x 768 screen. A row clicked fills the site field;
# a long list (98 sites) shows a page at a time, scrolls with the wheel and
# the paging line, and jumps to a site typed by name; OK makes the cluster.
. "$(dirname "$0")/lib.sh"
build=$1 source=$2

# The open dialog as last traced: DX DY DW DH (in the window) and LIST_TOP
# (the list's heading row, from the dialog's top).
dialog_box() {
  read -r DX DY DW DH LIST_TOP < <(grep -P '^dialogbox\t' "$TRACE" | tail -n1 | cut -f2-)
  [ -n "${LIST_TOP:-}" ] || gui_fail "no dialog box in the trace"
}
# Keys typed into the dialog: the pointer rests on the window left of it,
# which the keys reach without a window manager.
dialog_keys() { xdotool mousemove --window "$WID" 100 420 key --delay 20 "$@"; }
# Waits until the dialog has drawn once more after every event sent so far
# (End moves the text cursor and types nothing), so that a screenshot shows
# the finished dialog.
dialog_sync() {
  local m
  m=$(gui_mark)
  dialog_keys End
  gui_wait '^dialogbox\t' "$m" || gui_fail "the dialog was not drawn again"
  gui_wait '^list\t' "$GUI_AT" || gui_fail "the list was not drawn again"
}
# Window point of the middle of the list's row R (0 = the first shown).
row_xy() { echo "$((DX + 60)) $((DY + LIST_TOP + 16 * ($1 + 1) + 8))"; }
# The dialog lies inside the window and is as wide as its longest row
# (8x13 font: 8 pixels a character, 10 spare each side).
check_box() { # WHAT
  dialog_box
  [ "$DX" -ge 0 ] && [ "$DY" -ge 0 ] && [ $((DX + DW)) -le "$WW" ] && [ $((DY + DH)) -le "$WH" ] ||
    gui_fail "$1: the dialog ${DW}x$DH+$DX+$DY is not inside the ${WW}x$WH window"
  local longest
  longest=$(grep -P '^(listrow\t\d+\t\d|list\t-?\d+\t\d+\t\d+\t-?\d+)\t' "$TRACE" | awk -F'\t' '
    { t = $1 == "list" ? $6 : $4; if (length(t) > n) n = length(t) } END { print n + 0 }')
  [ "$longest" -gt 0 ] || gui_fail "$1: no rows traced"
  [ "$DW" -ge $((longest * 8 + 20)) ] || gui_fail "$1: the dialog is $DW wide, its longest row of $longest characters needs $((longest * 8 + 20))"
}

for screen in 1280x1024 1366x768; do
  export GUI_SCREEN=$screen
  gui_init "$build" "$source"
  cd "$SCRATCH"

  # --- Partial occupancy: four sites, all shown; a click chooses TiM.
  gui_start "$FIXTURES/cif/Ti-magnetite_AMCSD-4820.cif"
  gui_wait '^dialog\topen\tAbsorbing Site$' || gui_fail "$screen: no site dialog"
  gui_wait '^list\t0\t4\t4\t0\t#  El  Site  Mult  Occ    x        y        z$' ||
    gui_fail "$screen: list heading: $(grep -P '^list\t' "$TRACE" | tail -n1)"
  for want in '0\t1\t1  Fe  FeT      8  1\.0    0\.125    0\.125    0\.125' \
              '1\t0\t2  Fe  FeM     16  0\.823  0\.5      0\.5      0\.5' \
              '2\t0\t3  Ti  TiM     16  0\.177  0\.5      0\.5      0\.5' \
              '3\t0\t4  O   O       32  1\.0    0\.25596  0\.25596  0\.25596'; do
    gui_wait "^listrow\t$want\$" || gui_fail "$screen: no row '$want': $(grep -P '^listrow\t' "$TRACE" | tail -n4)"
  done
  grep -qP '^listpage\t' "$TRACE" && gui_fail "$screen: four sites paged"
  check_box "$screen magnetite"
  dialog_sync
  gui_shot "$SCRATCH/sites.png"
  cp "$SCRATCH/sites.png" "$ARTIFACTS/site_list_magnetite_$screen.png"
  m=$(gui_mark)
  gui_click $(row_xy 2) 1
  gui_wait '^field\t0\t0\tTiM$' "$m" || gui_fail "$screen: the clicked row did not fill the field"
  gui_wait '^listrow\t2\t1\t' "$m" || gui_fail "$screen: the clicked row is not marked"
  m=$(gui_mark)
  dialog_keys Return
  gui_wait '^dialog\tclosed' "$m" || gui_fail "$screen: OK did not close the site dialog"
  gui_wait '^status\t2\tCluster of [0-9]+ atoms within 6 A of TiM$' "$m" || gui_fail "$screen: cluster line: '$(gui_status 2)'"
  gui_stop

  # --- 98 sites: a page at a time inside the window.
  gui_start "$FIXTURES/cif/tBu3CpRu2H4.cif"
  gui_wait '^dialog\topen\tAbsorbing Site$' || gui_fail "$screen: no site dialog"
  gui_wait '^listpage\trows 1-[0-9]+ of 98$' || gui_fail "$screen: the long list is not paged"
  shown=$(grep -P '^list\t' "$TRACE" | tail -n1 | cut -f3)
  [ "$shown" -ge 10 ] || gui_fail "$screen: only $shown rows shown"
  gui_wait "^listrow\t0\t1\t 1  Ru  Ru1\s+2  1\s+0\.41945\(2\)\s+0\.225500\(18\)\s+0\.250477\(14\)\$" ||
    gui_fail "$screen: first row: $(grep -P '^listrow\t0\t' "$TRACE" | tail -n1)"
  gui_wait "^listrow\t$((shown - 1))\t0\t" || gui_fail "$screen: row $shown not shown"
  check_box "$screen 98 sites"
  dialog_sync
  gui_shot "$SCRATCH/long.png"
  cp "$SCRATCH/long.png" "$ARTIFACTS/site_list_98_$screen.png"
  # The wheel scrolls by three rows, the paging line's right half a page on.
  m=$(gui_mark)
  read -r x y < <(row_xy 1)
  xdotool mousemove --window "$WID" "$x" "$y" click 5
  gui_wait "^list\t3\t$shown\t98\t" "$m" || gui_fail "$screen: the wheel did not scroll"
  m=$(gui_mark)
  read -r x y < <(row_xy "$shown")
  gui_click $((DX + DW - 40)) "$y" 1
  gui_wait "^listpage\trows $((shown + 4))-" "$m" || gui_fail "$screen: next page: $(grep -P '^listpage\t' "$TRACE" | tail -n1)"
  # A hydride typed by name: its row comes into sight, marked.
  m=$(gui_mark)
  dialog_keys Home ctrl+k H 2
  gui_wait '^field\t0\t0\tH2$' "$m" || gui_fail "$screen: typing did not reach the field"
  gui_wait '^listrow\t91\t1\t92  H   H2 ' "$m" || gui_fail "$screen: the typed site's row is not shown marked"
  # Ru1 by name; OK makes the cluster around it.
  m=$(gui_mark)
  dialog_keys BackSpace BackSpace R u 1 Return
  gui_wait '^dialog\tclosed' "$m" || gui_fail "$screen: OK did not close the site dialog"
  gui_wait '^status\t2\tCluster of [0-9]+ atoms within 6 A of Ru1$' "$m" || gui_fail "$screen: cluster line: '$(gui_status 2)'"
  gui_wait '^drawn\tstructure' "$m" || gui_fail "$screen: the cluster was not drawn"
  gui_stop
  cd /
  gui_cleanup
  trap - EXIT
done
echo "run_site_list: the sites listed whole on both screens"

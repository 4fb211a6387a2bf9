#!/usr/bin/env bash
# velmora -save=PATH: the FEFF input of a structure file written without a
# window, and the failures a batch user must see.
#   run_save.sh BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/lib.sh" "$@"

# expect_ok NAME INPUT [options...]: exit 0, a complete FEFF input, nothing on stderr
expect_ok() {
  local name=$1 input=$2; shift 2
  local out=$work/$name.inp
  "$velmora" "$@" "-save=$out" "$input" >"$work/$name.stdout" 2>"$work/$name.stderr"
  local rc=$?
  [ $rc -eq 0 ] || { fail "$name: exit $rc: $(cat "$work/$name.stderr")"; return; }
  [ -s "$work/$name.stderr" ] && fail "$name: unexpected stderr: $(cat "$work/$name.stderr")"
  [ -f "$out" ] || { fail "$name: no output file"; return; }
  grep -qx "POTENTIALS" "$out" || fail "$name: no POTENTIALS line"
  grep -qx "ATOMS" "$out" || fail "$name: no ATOMS line"
  grep -qx "\*\*GROUPS" "$out" || fail "$name: no **GROUPS line"
  [ "$(tail -c 1 "$out" | od -An -c | tr -d ' ')" = '\n' ] || fail "$name: last line not ended"
}

# expect_fail NAME OUT INPUT [options...]: exit 1, one line on stderr, nothing at OUT
expect_fail() {
  local name=$1 out=$2 input=$3; shift 3
  "$velmora" "$@" "-save=$out" "$input" >"$work/$name.stdout" 2>"$work/$name.stderr"
  local rc=$?
  [ $rc -eq 1 ] || fail "$name: exit $rc, expected 1"
  [ "$(wc -l <"$work/$name.stderr")" -eq 1 ] || fail "$name: stderr is not one line: $(cat "$work/$name.stderr")"
  [ -e "$out" ] && fail "$name: $out was written"
  ls -A "$(dirname "$out")" 2>/dev/null | grep -q "$(basename "$out")" && fail "$name: left a file beside $out"
}

# A PDB file: the header names it, waters are left out by default.
pdb=$fixtures/pdb/2dsx_rubredoxin_FeCys4.pdb
expect_ok pdb "$pdb"
head -n 1 "$work/pdb.inp" | grep -qx "TITLE Created from 2dsx_rubredoxin_FeCys4.pdb" \
  || fail "pdb: first line is '$(head -n 1 "$work/pdb.inp")'"
expect_ok pdb_water "$pdb" -h2o
# The window shows (and "Save INP" writes) the model centred on the mean of
# its atoms; so does the batch save.
awk '/^ATOMS/{a=1;next} /^\*\*GROUPS/{a=0} a&&NF>=4{x+=$1;y+=$2;z+=$3;n++}
     END{exit !(n>0 && x/n<1e-3 && x/n>-1e-3 && y/n<1e-3 && y/n>-1e-3 && z/n<1e-3 && z/n>-1e-3)}' "$work/pdb.inp" \
  || fail "pdb: saved cluster is not centred"
[ "$(wc -l <"$work/pdb_water.inp")" -gt "$(wc -l <"$work/pdb.inp")" ] || fail "pdb: -h2o kept no more atoms"

# A FEFF input without a TITLE card: the title names the file. Saving twice
# replaces the file with the same content (apart from the date line).
inp=$fixtures/feffinp/larch_feff6l_FeO.inp
expect_ok inp "$inp"
head -n 1 "$work/inp.inp" | grep -qx "TITLE Created from larch_feff6l_FeO.inp" \
  || fail "inp: first line is '$(head -n 1 "$work/inp.inp")'"
# 203 atoms in the file (fixtures README)
atoms_out=$(awk '/^ATOMS/{a=1;next} /^ /&&a&&NF>=4{n++} /^\*\*GROUPS/{a=0} END{print n}' "$work/inp.inp")
[ "$atoms_out" = 203 ] || fail "inp: 203 atoms read, $atoms_out written"
# read back what was written: the same model (comment lines gain a blank
# after their star on each cycle, so the cluster is compared from POTENTIALS on)
expect_ok roundtrip "$work/inp.inp"
diff <(sed -n '/^POTENTIALS/,$p' "$work/inp.inp") <(sed -n '/^POTENTIALS/,$p' "$work/roundtrip.inp") >/dev/null \
  || fail "roundtrip: the rewritten cluster differs"

# A FEFF input read as such whatever its name; absolute paths stay paths.
cp "$inp" "$work/cluster.txt"
expect_ok typed "$work/cluster.txt" -inp

# Failures: unreadable structure file, missing folder for the output,
# unknown type, folder given as structure file.
expect_fail missing "$work/missing_out.inp" "$work/no_such.inp"
expect_fail missing_pdb "$work/missing_pdb_out.inp" "$work/no_such.pdb"
expect_fail nodir "$work/no/such/dir/out.inp" "$inp"
printf 'shopping list\neggs\n' >"$work/notes.txt"
expect_fail unknown "$work/unknown_out.inp" "$work/notes.txt"
# The content tells the type when the name does not.
expect_ok by_content "$work/cluster.txt"
mkdir "$work/folder.inp"
expect_fail folder "$work/folder_out.inp" "$work/folder.inp"
grep -q "folder.inp" "$work/folder.stderr" || fail "folder: stderr does not name the file"

grep -qx "velmora: cannot write $work/no/such/dir/out.inp: No such file or directory" "$work/nodir.stderr" \
  || fail "nodir: stderr is '$(cat "$work/nodir.stderr")'"

# A read-only output is refused, also when root saves, and left as it was.
echo "read-only" >"$work/ro.inp"
chmod 444 "$work/ro.inp"
"$velmora" "-save=$work/ro.inp" "$inp" >/dev/null 2>"$work/ro.stderr"
rc=$?
[ $rc -eq 1 ] || fail "ro: exit $rc, expected 1"
grep -qx "velmora: cannot write $work/ro.inp: Permission denied" "$work/ro.stderr" \
  || fail "ro: stderr is '$(cat "$work/ro.stderr")'"
[ "$(cat "$work/ro.inp")" = read-only ] || fail "ro: the file changed"
[ "$(stat -c %a "$work/ro.inp")" = 444 ] || fail "ro: mode changed"
ls -A "$work" | grep -q "ro\.inp\." && fail "ro: left a temporary file"

# A link is written through to its target, which keeps its mode; a dangling
# link creates its target.
echo "old" >"$work/real.inp"
chmod 640 "$work/real.inp"
ln -s real.inp "$work/link.inp"
"$velmora" "-save=$work/link.inp" "$inp" 2>"$work/link.stderr" || fail "link: $(cat "$work/link.stderr")"
[ -L "$work/link.inp" ] || fail "link: no longer a link"
grep -qx "POTENTIALS" "$work/real.inp" || fail "link: target not written"
[ "$(stat -c %a "$work/real.inp")" = 640 ] || fail "link: target mode changed"
ln -s made.inp "$work/dangling.inp"
"$velmora" "-save=$work/dangling.inp" "$inp" 2>/dev/null || fail "dangling: exit $?"
[ -L "$work/dangling.inp" ] && grep -qx "POTENTIALS" "$work/made.inp" || fail "dangling: target not created"

# Only regular files are replaced: a named pipe that no one reads (opening
# it would wait for ever), a socket or a device is refused at once and
# stays what it was. Root checks the device on a private copy of /dev/null
# (were the system's replaced by a file, every program on the machine would
# suffer); others use /dev/null, which they cannot replace.
mkfifo "$work/pipe.inp"
null=/dev/null
if [ "$(id -u)" -eq 0 ] && mknod "$work/null" c 1 3 2>/dev/null; then null=$work/null; fi
for target in "$work/pipe.inp" "$null"; do
  timeout 60 "$velmora" "-save=$target" "$inp" >/dev/null 2>"$work/special.stderr"
  rc=$?
  [ $rc -eq 1 ] || fail "special $target: exit $rc, expected 1"
  grep -qx "velmora: cannot write $target: not a regular file" "$work/special.stderr" \
    || fail "special $target: stderr is '$(cat "$work/special.stderr")'"
done
[ -p "$work/pipe.inp" ] || fail "pipe: no longer a named pipe"
[ -c "$null" ] || fail "devnull: $null is no longer a device"
ls -A "$work" | grep -q "pipe\.inp\." && fail "pipe: left a temporary file"
# Standard output, named or as "-", is written where it is.
"$velmora" -save=- "$inp" | grep -qx "POTENTIALS" || fail "stdout: no FEFF input from -save=-"
"$velmora" -save=/dev/stdout "$inp" | grep -qx "POTENTIALS" || fail "stdout: no FEFF input on the pipe"

# Without -save too: a missing or unknown structure file is one line on
# stderr and status 1 before any window opens (no display is needed).
DISPLAY= "$velmora" "$work/no_such.pdb" >/dev/null 2>"$work/window_missing.stderr"
[ $? -eq 1 ] || fail "window_missing: exit status is not 1"
[ "$(wc -l <"$work/window_missing.stderr")" -eq 1 ] || fail "window_missing: stderr is not one line"
grep -q "no_such.pdb" "$work/window_missing.stderr" || fail "window_missing: stderr does not name the file"
DISPLAY= "$velmora" "$work/notes.txt" >/dev/null 2>"$work/window_unknown.stderr"
[ $? -eq 1 ] || fail "window_unknown: exit status is not 1"

# Compressed files, named by their archive extensions.
gzip -c "$pdb" >"$work/2dsx.ent.gz"
expect_ok gz_ent "$work/2dsx.ent.gz"
[ "$(grep -c '^ *[-0-9.]* *[-0-9.]* *[-0-9.]* *[0-9]* ' "$work/gz_ent.inp")" -eq "$(grep -c '^ *[-0-9.]* *[-0-9.]* *[-0-9.]* *[0-9]* ' "$work/pdb.inp")" ] \
  || fail "gz_ent: not the atoms of the plain file"

# An existing output is left whole when the write fails.
echo "previous" >"$work/kept.inp"
chmod a-w "$work"
if [ ! -w "$work" ]; then  # root writes anywhere: skip there
  "$velmora" "-save=$work/kept.inp" "$inp" 2>/dev/null && fail "kept: exit 0 in a read-only folder"
  [ "$(cat "$work/kept.inp")" = previous ] || fail "kept: previous file changed"
fi
chmod u+w "$work"

"$velmora" --help | grep -q -- "-save=PATH" || fail "help does not list -save"
"$velmora" -help | grep -q -- "-feff=COMMAND" || fail "help does not list -feff"
"$velmora" --version | grep -qx "velmora [0-9.]*" || fail "version line"

[ $failed -eq 0 ] && echo "run_save: all passed"
exit $failed

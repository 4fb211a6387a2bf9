#!/usr/bin/env bash
# cmake --install: the programs, man pages, desktop entry and icon land
# under the prefix; every option of velmora's usage is in its man page.
#   run_install.sh BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/lib.sh" "$@"

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || fail "install: $(tail -3 "$work/install.log")"
for program in velmora velmora_open imidmodel spectsum; do
  [ -x "$work/prefix/bin/$program" ] || fail "bin/$program not installed"
  [ -s "$work/prefix/share/man/man1/$program.1" ] || fail "man page of $program not installed"
  if command -v man >/dev/null; then
    MANWIDTH=80 man -l "$work/prefix/share/man/man1/$program.1" >"$work/$program.txt" 2>"$work/$program.err" \
      || fail "man page of $program does not format: $(cat "$work/$program.err")"
    grep -q "velmora [0-9]" "$work/$program.txt" || fail "man page of $program does not carry the version"
  fi
done
# The window program sits in libexec/, where the installed velmora finds it;
# velmora itself, which answers the batch requests, links neither GL nor X.
[ -x "$work/prefix/libexec/velmora/velmora" ] || fail "libexec/velmora/velmora (the window program) not installed"
if ldd "$work/prefix/bin/velmora" | grep -qE 'lib(GL|GLU|glut|X11)\.so'; then
  fail "bin/velmora links GL or X: $(ldd "$work/prefix/bin/velmora" | grep -E 'GL|glut|X11' | tr -d '\t' | tr '\n' ' ')"
fi
"$work/prefix/bin/velmora" -save="$work/installed.inp" "$source/examples/zn_imidazole.inp" 2>"$work/installed.err" \
  || fail "installed velmora -save failed: $(cat "$work/installed.err")"
desktop=$work/prefix/share/applications/velmora.desktop
[ -s "$desktop" ] || fail "desktop entry not installed"
grep -qx "Exec=velmora %f" "$desktop" || fail "desktop entry does not run velmora on a file"
grep -qx "Icon=velmora" "$desktop" || fail "desktop entry names no icon"
[ -s "$work/prefix/share/icons/hicolor/scalable/apps/velmora.svg" ] || fail "icon not installed"
[ -s "$work/prefix/share/mime/packages/velmora.xml" ] || fail "file types not installed"
for glob in '\*.inp' '\*.pdb' '\*.ent' '\*.cif'; do
  grep -q "pattern=\"$glob\"" "$work/prefix/share/mime/packages/velmora.xml" || fail "file type $glob missing"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop entry does not validate"
fi

# Every option the usage lists is in the man page (roff writes - as \-, and
# .BI/.BR join their arguments without the blanks between them).
page=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e '/^\.[BI][BIR]* /{s/^\.[BIR]* //;s/[ "]//g}' "$source/share/man/velmora.1")
"$build/velmora" -help | grep -oE '(^|[ ,])--?[a-z0-9]+(=[A-Za-z]+)?' | sed 's/^[ ,]*//' | sort -u >"$work/options"
[ "$(wc -l <"$work/options")" -ge 15 ] || fail "usage lists too few options to be the real one"
while read -r option; do
  grep -qF -- "$option" <<<"$page" || fail "option $option of the usage is not in the man page"
done <"$work/options"

[ $failed -eq 0 ] && echo "run_install: all passed"
exit $failed

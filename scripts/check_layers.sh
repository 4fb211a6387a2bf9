#!/usr/bin/env bash
# Checks that every #include "..." of the program's own code points down the
# layer table (or within its own folder). Exit status 1 and one line per
# offending include otherwise.
#
# Layer table, lowest first. A folder may include its own files and any
# folder of a lower layer; folders that share a layer do not include each
# other. The OpenGL layer (gl/, whose files are named *_gl.cpp and *_gl.h,
# and shell/main.cpp) may include everything; no other folder holds a file
# of that layer. tools/ may include base/ and layers 1-4 only. The build
# refuses an include up the table as well (each layer's library sees only
# the folders below it); this check also covers neighbours and tools/.
#   0 base
#   1 model
#   2 text
#   3 files
#   4 view process plot
#   5 edit
#   6 shell
#   7 gl (the OpenGL layer), shell/main.cpp
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

layer_of() {
  case "$1" in
    base) echo 0 ;;
    model) echo 1 ;;
    text) echo 2 ;;
    files) echo 3 ;;
    view|process|plot) echo 4 ;;
    edit) echo 5 ;;
    shell) echo 6 ;;
    gl) echo 7 ;;
    tools) echo 4 ;;
    *) echo -1 ;;
  esac
}

status=0
checked=0
while IFS= read -r file; do
  dir=${file%%/*}
  base=$(basename "$file")
  gl=0
  [ "$dir" = gl ] && gl=1
  case "$base" in
    *_gl.cpp | *_gl.h)
      if [ "$gl" -eq 0 ]; then
        echo "layers: $file belongs to the OpenGL layer, in gl/"
        status=1
      fi
      ;;
  esac
  [ "$file" = shell/main.cpp ] && gl=1
  mine=$(layer_of "$dir")
  while IFS= read -r inc; do
    target=${inc%%/*}
    [ "$target" = "$inc" ] && continue  # a header beside the file
    theirs=$(layer_of "$target")
    [ "$theirs" -lt 0 ] && continue     # not one of the program's folders
    checked=$((checked + 1))
    [ "$gl" -eq 1 ] && continue
    [ "$target" = "$dir" ] && continue
    if [ "$dir" = tools ]; then
      # tools/NAME/... may include its own files, base/ and layers 1-4.
      [ "$theirs" -le 4 ] && [ "$target" != tools ] && continue
      case "$inc" in tools/*) continue ;; esac
    fi
    if [ "$theirs" -ge "$mine" ]; then
      echo "layers: $file includes $inc (layer $theirs from layer $mine)"
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find base model text files view process plot edit shell gl tools -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)

if [ "$status" -eq 0 ]; then
  echo "layers: $checked includes checked, all point down"
fi
exit $status

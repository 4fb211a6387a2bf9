#!/usr/bin/env bash
# Checks that every #include "..." of the program's own code points down the
# layer table (or within its own folder). Exit status 1 and one line per
# offending include otherwise.
#
# Layer table, lowest first. A folder may include its own files and any
# folder of a lower layer; folders that share a layer do not include each
# other. The OpenGL layer (files named *_gl.cpp and shell/main.cpp) may
# include everything. tools/ may include base/ and layers 1-4 only.
#   0 base
#   1 model
#   2 text
#   3 files
#   4 view process plot
#   5 edit
#   6 shell
#   7 the OpenGL layer: *_gl.cpp, *_gl.h, shell/main.cpp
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
  case "$base" in *_gl.cpp|*_gl.h) gl=1 ;; esac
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
done < <(find base model text files view process plot edit shell tools -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)

if [ "$status" -eq 0 ]; then
  echo "layers: $checked includes checked, all point down"
fi
exit $status

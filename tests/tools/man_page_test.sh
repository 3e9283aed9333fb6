#!/usr/bin/env bash
# The cloner and its manual page as `cmake --install` puts them: the page renders with
# man -l without a warning, holds the sections a manual page has, and names every option
# the installed program's usage text names.
# Usage: man_page_test.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
program=$prefix/bin/kestovar-clone
page=$prefix/share/man/man1/kestovar-clone.1
[ -x "$program" ] || { echo "not installed: $program"; exit 1; }
[ -f "$page" ] || { echo "not installed: $page"; exit 1; }
"$program" --version

warnings=$prefix/warnings.txt
text=$(MANWIDTH=100 MAN_KEEP_FORMATTING= man --warnings -l "$page" 2>"$warnings" | col -b)
if [ -s "$warnings" ]; then
  echo "man -l warned:"; cat "$warnings"; exit 1
fi
failed=0
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES; do
  grep -qx "$section" <<<"$text" || { echo "no section $section"; failed=1; }
done
grep -q '^ *kestovar-clone - clone ' <<<"$text" || { echo "no NAME line"; failed=1; }
options=$(sed -n '/^OPTIONS$/,/^EXIT STATUS$/p' <<<"$text")
for option in $("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -Eq -- "(^ +|also )$option([ =[,)]|$)" <<<"$options" || { echo "OPTIONS does not describe $option"; failed=1; }
done
for code in 0 1 2 3 4 5 130; do
  grep -Eq "^ +$code +[a-z]" <<<"$text" || { echo "no exit status $code"; failed=1; }
done
[ "$failed" -eq 0 ] && echo "man page checked"

#!/bin/sh
# Fails when a program holds code made for tests: any symbol whose name
# contains "ForTesting" or "Fake".
#   kestrel_mcp_check_no_test_symbols.sh NM PROGRAM
nm=$1
program=$2
symbols=$("$nm" -C "$program") || exit 2
# A program without a symbol table would pass for the wrong reason.
printf '%s\n' "$symbols" | grep -q ' main$' || {
  echo "no symbol table in $program" >&2
  exit 3
}
found=$(printf '%s\n' "$symbols" | grep -E 'ForTesting|Fake')
if [ -n "$found" ]; then
  echo "$program holds code made for tests:" >&2
  printf '%s\n' "$found" >&2
  exit 1
fi
exit 0

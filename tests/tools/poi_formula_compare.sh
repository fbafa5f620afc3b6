#!/usr/bin/env bash
# Compares the BIFF8 formula tokens of our compiler with those of Apache POI's
# HSSF formula parser, formula by formula (poi_formulas.txt), and our function
# table with POI's function metadata. A checking aid run by hand; the test
# suite does not need POI.
#
#   tests/tools/poi_formula_compare.sh [BUILD_DIR]      (default: build)
#
# Needs a built library (BUILD_DIR/libqorvex.a), a JDK and POI
# (apt-get install -y libapache-poi-java default-jdk-headless).
#
# Differences that are expected (both forms are valid BIFF8; the token classes
# of a cell formula are not checked by Excel, which recomputes them):
# - Areas outside functions: we write the reference class (25), POI the value
#   class (45); array constants: we write 60 with the shape in its reserved
#   bytes, POI 40 with zeros there.
# - A reference argument takes the class of its function's table row: 44 for
#   SUM, where POI keeps 24 (reference class) for reference parameters.
# - Calls: functions whose most arguments is not 1 are written with an
#   argument count (42), so NOW() is 42 00 4A 00 where POI writes 41 4A 00,
#   ROUND(A1,2) ends 42 02 1B 00 and MMULT 42 02 A5 00 where POI writes the
#   fixed form 41; SUM of one argument is a call, where POI writes the
#   attribute token 19 10 00 00.
# - "#REF!" is a reference-error token (4A and 4 zero bytes), POI writes the
#   error token 1C 17.
# - IF and CHOOSE: no attribute (jump) tokens; POI adds 19 02 / 19 08.
# - 3-D references: the XTI index is the position in the book's own list
#   (0 for the first sheet named here); POI numbers its entries its own way.
#   A 3-D area is 3B (reference class), POI writes 5B.
# - Function table: DOLLAR is 204 here (the Japanese setting; POI has USDOLLAR
#   204, DOLLAR 13); ROW and COLUMN take exactly one argument; open-ended
#   functions take at least one argument (POI: none); our table allows
#   LOG10 1-2, TEXT 2-3, TIMEVALUE 1-2 and SUBTOTAL 2-3 arguments (POI 1-1,
#   2-2, 1-1 and 2-30).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
cp="/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-math3.jar:/usr/share/java/commons-codec.jar"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

javac -cp "$cp" -d "$work" "$here/PoiFormulaTokens.java"
c++ -std=c++20 -O1 -I"$root/src" "$here/formula_tokens.cpp" "$build/libqorvex.a" -o "$work/formula_tokens"

"$work/formula_tokens" < "$here/poi_formulas.txt" > "$work/ours.txt"
java -cp "$cp:$work" PoiFormulaTokens < "$here/poi_formulas.txt" > "$work/poi.txt"

same=0 differ=0
while IFS=$'\t' read -r formula ours && IFS=$'\t' read -r _ poi <&3; do
  if [ "$ours" = "$poi" ]; then
    same=$((same + 1)); printf 'same    %s\n        %s\n' "$formula" "$ours"
  else
    differ=$((differ + 1)); printf 'differ  %s\n  ours  %s\n  POI   %s\n' "$formula" "$ours" "$poi"
  fi
done < "$work/ours.txt" 3< "$work/poi.txt"
echo "formulas: $same same, $differ differ"

"$work/formula_tokens" --functions > "$work/our_funcs.txt"
cut -f1 "$work/our_funcs.txt" | java -cp "$cp:$work" PoiFormulaTokens --functions > "$work/poi_funcs.txt"
echo "functions whose number or argument range differ from POI's:"
if diff <(sort "$work/our_funcs.txt") <(sort "$work/poi_funcs.txt") > "$work/funcs.diff"; then
  echo "  none"
else
  grep '^[<>]' "$work/funcs.diff" | sed 's/^</  ours/; s/^>/  POI /'
fi

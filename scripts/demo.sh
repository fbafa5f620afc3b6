#!/usr/bin/env bash
# Sets up a fresh machine, builds the library and the qorvex program, and
# fills the invoice template of examples/ once per record of
# examples/invoices.csv; then says where the books are and what
# `qorvex info` finds in one of them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$jobs" --target qorvex_cli
qorvex=build/release/tools/qorvex
out=build/demo-out/invoices
rm -rf "$out"
"$qorvex" fill examples/invoice-template.xls --records examples/invoices.csv \
  --out-dir "$out" --name invoice_no
echo
echo "The books are in $out:"
ls "$out"
echo
echo "qorvex info $out/INV-0001.xls:"
"$qorvex" info "$out/INV-0001.xls"

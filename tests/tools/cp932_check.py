#!/usr/bin/python3
"""Checks code page 932 decodings against Python's own cp932 codec.

Input file: one line per code, "<hex bytes>\t<decoded text in UTF-8>".
A code that Python cannot decode must have been decoded as U+30FB.
Prints each disagreement; exit status 1 when there is one.
"""
import sys

bad = 0
with open(sys.argv[1], "rb") as f:
    for line in f.read().split(b"\n"):
        if not line:
            continue
        code_hex, ours = line.split(b"\t", 1)
        code = bytes.fromhex(code_hex.decode())
        try:
            expected = code.decode("cp932")
        except UnicodeDecodeError:
            expected = "\u30fb"
        if ours.decode("utf-8") != expected:
            bad += 1
            if bad <= 20:
                print("%s: ours %r, cp932 %r" % (code_hex.decode(), ours.decode("utf-8"), expected))
print("%d disagreements" % bad)
sys.exit(1 if bad else 0)

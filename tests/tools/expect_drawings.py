"""Flattens the drawing objects of a fixture's .expect.json into lines for
the C++ tests, in stream order with the members of a group after it.

Output, one line per object, fields separated by tabs ('-' when the
expectation does not state the field):
  D <sheet> <depth> <obj_type> <shape_type> <from col> <dx> <from row> <dy>
    <to col> <dx> <to row> <dy> <tolerance> <flip_h> <flip_v> <rotation>
    <arrow_start> <arrow_end> <arrow_end_width> <arrow_end_length> <adjust>
    <h_align> <v_align> <run_starts, comma-separated> <text as UTF-8 hex>
  N <sheet> <drawing_count_flat>
"""
import json
import sys


def field(d, key):
    v = d.get(key)
    if v is None:
        return "-"
    if isinstance(v, bool):
        return "1" if v else "0"
    return str(v)


def emit(sheet, depth, d):
    a = d.get("anchor")
    corners = ["-"] * 8
    if a and "to" in a:
        f, t = a["from"], a["to"]
        corners = [str(f["col"]), str(f.get("dx", 0)), str(f["row"]), str(f.get("dy", 0)),
                   str(t["col"]), str(t.get("dx", 0)), str(t["row"]), str(t.get("dy", 0))]
    tol = str(a.get("offset_tolerance", 0)) if a else "-"
    runs = ",".join(str(r) for r in d["run_starts"]) if "run_starts" in d else "-"
    text = d["text"].encode("utf-8").hex() if "text" in d else "-"
    out = ["D", str(sheet), str(depth), field(d, "obj_type"), field(d, "shape_type")] + corners + [
        tol, field(d, "flip_h"), field(d, "flip_v"), field(d, "rotation"), field(d, "arrow_start"),
        field(d, "arrow_end"), field(d, "arrow_end_width"), field(d, "arrow_end_length"), field(d, "adjust"),
        field(d, "h_align"), field(d, "v_align"), runs, text or "''"]
    print("\t".join(out))
    for c in d.get("children", []):
        emit(sheet, depth + 1, c)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        doc = json.load(f)
    for s in doc["sheets"]:
        for d in s.get("drawings", []):
            emit(s["index"], 0, d)
        if "drawing_count_flat" in s:
            print("N\t%d\t%d" % (s["index"], s["drawing_count_flat"]))


main()

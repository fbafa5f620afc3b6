#!/usr/bin/python3
"""Independent view of a compound file through olefile, for the storage tests.

  olecheck.py list FILE
      One line per element, sorted by path:
        stream PATH SIZE CRC32      (PATH joins names with '/', each name
        storage PATH CLSID             escaped as \\xNN below 0x20)
        root CLSID
      then "tree ok" or "tree bad: REASON" for the red-black trees.
  olecheck.py same A B [NAME ...]
      Exit 0 when every stream of A other than the named ones is in B with
      the same bytes, and every element (the root too) has the same CLSID,
      state bits and timestamps; otherwise print the differences and exit 1.
Exit status 2 when the file cannot be read.
"""
import sys
import zlib

try:
    import olefile
except ImportError:
    print("olefile missing")
    sys.exit(3)


def crc(data):
    return "%08x" % (zlib.crc32(data) & 0xFFFFFFFF)


def esc(name):
    return "".join("\\x%02x" % ord(c) if ord(c) < 32 else c for c in name)


def key(name):
    return (len(name), [ord(c.upper()) if len(c.upper()) == 1 else ord(c) for c in name])


def check_trees(ole):
    ents = ole.direntries

    def walk(top):
        members, stack, seen, node = [], [], set(), top
        heights, problems = set(), []

        def bh(sid, parent_red, count):
            if sid == olefile.NOSTREAM:
                heights.add(count)
                return
            e = ents[sid]
            red = e.color == 0
            if red and parent_red:
                problems.append("red %d under red" % sid)
            bh(e.sid_left, red, count + (0 if red else 1))
            bh(e.sid_right, red, count + (0 if red else 1))

        while stack or node != olefile.NOSTREAM:
            while node != olefile.NOSTREAM:
                if node in seen:
                    return ["cycle at %d" % node]
                seen.add(node)
                stack.append(node)
                node = ents[node].sid_left
            node = stack.pop()
            members.append(ents[node])
            node = ents[node].sid_right
        for a, b in zip(members, members[1:]):
            if key(a.name) >= key(b.name):
                problems.append("order %r >= %r" % (a.name, b.name))
        if top != olefile.NOSTREAM:
            if ents[top].color == 0:
                problems.append("red top %d" % top)
            bh(top, False, 0)
            if len(heights) > 1:
                problems.append("black heights %s" % sorted(heights))
        for m in members:
            if m.entry_type == olefile.STGTY_STORAGE:
                problems += walk(m.sid_child)
        return problems

    return walk(ents[0].sid_child)


def listing(path):
    ole = olefile.OleFileIO(path)
    lines = ["root %s" % (ole.root.clsid or "-")]
    for entry in ole.listdir(streams=True, storages=True):
        p = "/".join(esc(n) for n in entry)
        if ole.get_type(entry) == olefile.STGTY_STREAM:
            data = ole.openstream(entry).read()
            lines.append("stream %s %d %s" % (p, len(data), crc(data)))
        else:
            lines.append("storage %s %s" % (p, ole.getclsid(entry) or "-"))
    problems = check_trees(ole)
    lines.append("tree ok" if not problems else "tree bad: " + "; ".join(problems))
    return ole, lines


def same(a, b, skip):
    oa, ob = olefile.OleFileIO(a), olefile.OleFileIO(b)
    bad = []
    for f in ("clsid", "dwUserFlags", "createTime", "modifyTime"):
        if getattr(oa.root, f) != getattr(ob.root, f):
            bad.append("root %s: %r != %r" % (f, getattr(oa.root, f), getattr(ob.root, f)))
    for entry in oa.listdir(streams=True, storages=True):
        p = "/".join(entry)
        if p in skip:
            continue
        if not ob.exists(p):
            bad.append("missing %s" % esc(p))
            continue
        ea, eb = oa.direntries[oa._find(entry)], ob.direntries[ob._find(entry)]
        if ea.entry_type != eb.entry_type:
            bad.append("type of %s" % esc(p))
        elif ea.entry_type == olefile.STGTY_STREAM:
            if oa.openstream(entry).read() != ob.openstream(entry).read():
                bad.append("bytes of %s" % esc(p))
        for f in ("clsid", "dwUserFlags", "createTime", "modifyTime"):
            if getattr(ea, f) != getattr(eb, f):
                bad.append("%s of %s" % (f, esc(p)))
    for entry in ob.listdir(streams=True, storages=True):
        if "/".join(entry) not in skip and not oa.exists("/".join(entry)):
            bad.append("extra %s" % esc("/".join(entry)))
    for line in bad:
        print(line)
    return 1 if bad else 0


def main(argv):
    try:
        if len(argv) == 3 and argv[1] == "list":
            print("\n".join(listing(argv[2])[1]))
            return 0
        if len(argv) >= 4 and argv[1] == "same":
            return same(argv[2], argv[3], set(argv[4:]))
    except Exception as exc:  # unreadable file
        print("error: %s" % exc)
        return 2
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""Lists a compound file as olefile reads it, one tab-separated line per item:

    clsid <root CLSID, empty when none>
    storage <path>
    stream <path> <size> <sha256>

Exit status 1 when the file is not a compound file olefile accepts."""
import hashlib
import sys

import olefile


def main(path):
    if not olefile.isOleFile(path):
        print("not-ole")
        return 1
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    print("clsid\t" + ole.root.clsid)
    for entry in ole.listdir(streams=False, storages=True):
        print("storage\t" + "/".join(entry))
    for entry in ole.listdir(streams=True, storages=False):
        data = ole.openstream(entry).read()
        print("stream\t%s\t%d\t%s" % ("/".join(entry), len(data), hashlib.sha256(data).hexdigest()))
    ole.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

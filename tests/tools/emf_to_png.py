#!/usr/bin/python3
"""Converts enhanced metafiles to PNG with LibreOffice's graphic filters
(one office process for all of them) and describes each picture it made.

Usage: emf_to_png.py OUTDIR FILE.emf...

For each file one line: "NAME WIDTH HEIGHT NONWHITE RED GREEN BLUE", the
counts being pixels that are not white and pixels that are clearly red,
green or blue; "NAME missing" when LibreOffice made no picture. Exit status
77 when LibreOffice or its Python bridge is not installed.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header, palette = 8, b"", None, None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or interlace != 0 or colour not in (0, 2, 3, 4, 6):
        raise ValueError("PNG form not handled: depth %d colour %d" % (depth, colour))
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        prev = line
    pixels = []
    for line in rows:
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            if colour == 3:
                rgb = palette[px[0]]
            elif colour in (0, 4):
                rgb = (px[0], px[0], px[0])
            else:
                rgb = tuple(px[:3])
            if channels in (2, 4) and px[-1] == 0:
                rgb = (255, 255, 255)  # transparent reads as the white page
            pixels.append(rgb)
    return width, height, pixels


def describe(path):
    width, height, pixels = read_png(path)
    nonwhite = sum(1 for r, g, b in pixels if min(r, g, b) < 240)
    red = sum(1 for r, g, b in pixels if r > 180 and g < 80 and b < 80)
    green = sum(1 for r, g, b in pixels if g > 180 and r < 80 and b < 80)
    blue = sum(1 for r, g, b in pixels if b > 180 and r < 80 and g < 80)
    return "%d %d %d %d %d %d" % (width, height, nonwhite, red, green, blue)


def convert(soffice, files, outdir):
    """Loads each metafile with LibreOffice's graphic filters (one office
    process through its UNO bridge) and stores it as PNG."""
    import time
    import uno
    from com.sun.star.beans import PropertyValue

    def prop(name, value):
        p = PropertyValue()
        p.Name = name
        p.Value = value
        return p

    pipe = "qorvex_emf_%d" % os.getpid()
    with tempfile.TemporaryDirectory() as profile:
        proc = subprocess.Popen(
            [soffice, "-env:UserInstallation=" + uno.systemPathToFileUrl(profile), "--headless",
             "--invisible", "--norestore", "--nologo", "--nodefault",
             "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            local = uno.getComponentContext()
            resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
            deadline = time.time() + 120
            while True:
                try:
                    ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                    break
                except Exception:
                    if time.time() > deadline or proc.poll() is not None:
                        raise RuntimeError("LibreOffice did not start")
                    time.sleep(0.2)
            provider = ctx.ServiceManager.createInstanceWithContext("com.sun.star.graphic.GraphicProvider", ctx)
            for f in files:
                name = os.path.splitext(os.path.basename(f))[0]
                try:
                    graphic = provider.queryGraphic((prop("URL", uno.systemPathToFileUrl(os.path.abspath(f))),))
                    png = os.path.join(outdir, name + ".png")
                    provider.storeGraphic(graphic, (prop("URL", uno.systemPathToFileUrl(png)),
                                                    prop("MimeType", "image/png")))
                except Exception:
                    pass
            try:
                ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx).terminate()
            except Exception:
                pass
        finally:
            try:
                proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                proc.kill()


def main():
    outdir, files = sys.argv[1], sys.argv[2:]
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        return 77
    try:
        import uno  # noqa: F401
    except ImportError:
        return 77
    convert(soffice, files, outdir)
    for f in files:
        name = os.path.splitext(os.path.basename(f))[0]
        png = os.path.join(outdir, name + ".png")
        print(name, describe(png) if os.path.exists(png) else "missing")
    return 0


if __name__ == "__main__":
    sys.exit(main())

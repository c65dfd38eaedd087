#!/usr/bin/env python3
"""Writes the chart exports' font as a C++ source: a regular and a bold
sans-serif (Debian's fonts-liberation2, whose widths match the classic
Helvetica/Arial metrics), each cut down by pyftsubset (Debian's fonttools) to
the characters of the Windows-1252 code page, with the advance width of every
code of that page and the figures a PDF font descriptor needs. The PDF writer
embeds these programs, the layout measures with these widths, and the page
draws its previews and pictures with the same programs, so a text fits where
the layout measured it whatever the viewer has installed.

Usage: gen_chart_font.py PYFTSUBSET REGULAR.ttf BOLD.ttf OUTPUT.cpp
"""
import os
import struct
import subprocess
import sys
import tempfile


def winansi_code_points():
    """Code point of each byte of the Windows-1252 page, None where it has none."""
    points = []
    for byte in range(256):
        try:
            points.append(ord(bytes([byte]).decode("cp1252")))
        except UnicodeDecodeError:
            points.append(None)
    return points


def subset(pyftsubset, source, target, points):
    unicodes = ",".join("U+%04X" % p for p in points if p is not None and p >= 0x20)
    subprocess.run(
        [
            pyftsubset,
            source,
            "--unicodes=" + unicodes,
            "--no-hinting",
            "--layout-features=",
            "--drop-tables+=FFTM,GDEF,GPOS,GSUB,kern,DSIG",
            "--name-IDs=0,1,2,3,4,5,6",
            "--notdef-outline",
            "--output-file=" + target,
        ],
        check=True,
        stderr=subprocess.DEVNULL,
    )


class TrueType:
    def __init__(self, data):
        self.data = data
        num_tables = struct.unpack(">H", data[4:6])[0]
        self.tables = {}
        for i in range(num_tables):
            tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i : 28 + 16 * i])
            self.tables[tag.decode("latin-1")] = (offset, length)

    def table(self, tag):
        offset, length = self.tables[tag]
        return self.data[offset : offset + length]

    def units_per_em(self):
        return struct.unpack(">H", self.table("head")[18:20])[0]

    def bbox(self):
        return struct.unpack(">hhhh", self.table("head")[36:44])

    def ascent_descent(self):
        hhea = self.table("hhea")
        return struct.unpack(">hh", hhea[4:8])

    def cap_height(self):
        os2 = self.table("OS/2")
        version = struct.unpack(">H", os2[0:2])[0]
        if version >= 2 and len(os2) >= 90:
            return struct.unpack(">h", os2[88:90])[0]
        return self.ascent_descent()[0]

    def advances(self):
        count = struct.unpack(">H", self.table("hhea")[34:36])[0]
        hmtx = self.table("hmtx")
        widths = [struct.unpack(">H", hmtx[4 * i : 4 * i + 2])[0] for i in range(count)]
        return widths

    def glyph_of(self):
        """The (3, 1) format 4 cmap as a dict from code point to glyph."""
        cmap = self.table("cmap")
        count = struct.unpack(">H", cmap[2:4])[0]
        for i in range(count):
            platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * i : 12 + 8 * i])
            if platform == 3 and encoding == 1 and struct.unpack(">H", cmap[offset : offset + 2])[0] == 4:
                return self._format4(cmap[offset:])
        raise SystemExit("gen_chart_font: the font has no Unicode BMP cmap")

    @staticmethod
    def _format4(sub):
        segs = struct.unpack(">H", sub[6:8])[0] // 2
        ends = struct.unpack(">%dH" % segs, sub[14 : 14 + 2 * segs])
        base = 16 + 2 * segs
        starts = struct.unpack(">%dH" % segs, sub[base : base + 2 * segs])
        deltas = struct.unpack(">%dh" % segs, sub[base + 2 * segs : base + 4 * segs])
        range_at = base + 4 * segs
        ranges = struct.unpack(">%dH" % segs, sub[range_at : range_at + 2 * segs])
        glyphs = {}
        for s in range(segs):
            for c in range(starts[s], ends[s] + 1):
                if c == 0xFFFF:
                    continue
                if ranges[s] == 0:
                    g = (c + deltas[s]) & 0xFFFF
                else:
                    at = range_at + 2 * s + ranges[s] + 2 * (c - starts[s])
                    g = struct.unpack(">H", sub[at : at + 2])[0]
                    if g:
                        g = (g + deltas[s]) & 0xFFFF
                if g:
                    glyphs[c] = g
        return glyphs

    def postscript_name(self):
        name = self.table("name")
        count, strings = struct.unpack(">HH", name[2:6])
        for i in range(count):
            platform, encoding, _, name_id, length, offset = struct.unpack(
                ">HHHHHH", name[6 + 12 * i : 18 + 12 * i]
            )
            if name_id != 6:
                continue
            raw = name[strings + offset : strings + offset + length]
            return raw.decode("utf-16-be") if platform in (0, 3) else raw.decode("latin-1")
        raise SystemExit("gen_chart_font: the font has no PostScript name")


def thousandths(value, upm):
    return int((value * 1000 + upm // 2) // upm) if value >= 0 else -int((-value * 1000 + upm // 2) // upm)


def font_source(symbol, program, points, weight, stem):
    font = TrueType(program)
    upm = font.units_per_em()
    advances = font.advances()
    glyphs = font.glyph_of()

    def advance(glyph):
        return advances[min(glyph, len(advances) - 1)]

    widths = []
    for byte, point in enumerate(points):
        if byte < 0x20 or point is None or point not in glyphs:
            widths.append(0)
        else:
            widths.append(thousandths(advance(glyphs[point]), upm))
    missing = thousandths(advance(0), upm)
    ascent, descent = font.ascent_descent()
    bbox = [thousandths(v, upm) for v in font.bbox()]
    lines = []
    lines.append("unsigned char const %sProgram[] = {" % symbol)
    for i in range(0, len(program), 24):
        lines.append("    " + ",".join(str(b) for b in program[i : i + 24]) + ",")
    lines.append("};")
    lines.append("}  // namespace")
    lines.append("")
    lines.append("EmbeddedFont const %s = {" % ("kChartFontRegular" if symbol == "regular" else "kChartFontBold"))
    lines.append('    "%s",' % font.postscript_name())
    lines.append("    std::string_view(reinterpret_cast<char const*>(%sProgram), sizeof %sProgram)," % (symbol, symbol))
    lines.append("    {" + ",".join(str(w) for w in widths) + "},")
    lines.append("    %d," % missing)
    lines.append("    {%s}," % ",".join(str(v) for v in bbox))
    lines.append("    %d, %d, %d, %d, %d," % (
        thousandths(ascent, upm), thousandths(descent, upm), thousandths(font.cap_height(), upm), stem, weight))
    lines.append("};")
    lines.append("")
    lines.append("namespace {")
    return "\n".join(lines)


def main():
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    pyftsubset, regular, bold, output = sys.argv[1:]
    points = winansi_code_points()
    parts = [
        "// Generated by core/tools/gen_chart_font.py from %s and %s; do not edit."
        % (os.path.basename(regular), os.path.basename(bold)),
        '#include "export/chart_font.h"',
        "",
        "namespace vx {",
        "namespace {",
    ]
    with tempfile.TemporaryDirectory() as tmp:
        for symbol, source, weight, stem in (("regular", regular, 400, 80), ("bold", bold, 700, 140)):
            target = os.path.join(tmp, symbol + ".ttf")
            subset(pyftsubset, source, target, points)
            with open(target, "rb") as f:
                parts.append(font_source(symbol, f.read(), points, weight, stem))
    parts.append("}  // namespace")
    parts.append("}  // namespace vx")
    text = "\n".join(parts) + "\n"
    with open(output + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the Unicode tables of the schedule core (lower-casing and the
collation fold) as a C++ source, from the Unicode Character Database files of
Debian's unicode-data package. The native and the WebAssembly builds both run
this script on the same files, so both carry the very same tables.

Usage: gen_unicode_tables.py UCD_DIR OUTPUT.cpp
"""
import os
import sys


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def unicode_data(ucd):
    """Yields (code point, fields) for every code point UnicodeData.txt names,
    expanding its <..., First>/<..., Last> ranges."""
    first = None
    with open(os.path.join(ucd, "UnicodeData.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            cp = int(fields[0], 16)
            name = fields[1]
            if name.endswith(", First>"):
                first = cp
                continue
            if name.endswith(", Last>"):
                for c in range(first, cp + 1):
                    yield c, fields
                first = None
                continue
            yield cp, fields


def derived_ranges(ucd, prop, file="DerivedCoreProperties.txt"):
    out = []
    for fields in read_lines(os.path.join(ucd, file)):
        if fields[1] != prop:
            continue
        lo, _, hi = fields[0].partition("..")
        out.append((int(lo, 16), int(hi or lo, 16)))
    return merge(sorted(out))


def merge(ranges):
    out = []
    for lo, hi in ranges:
        if out and lo <= out[-1][1] + 1:
            out[-1] = (out[-1][0], max(out[-1][1], hi))
        else:
            out.append((lo, hi))
    return out


def runs(cps):
    """Contiguous ranges of a sorted list of code points."""
    out = []
    for cp in cps:
        if out and cp == out[-1][1] + 1:
            out[-1] = (out[-1][0], cp)
        else:
            out.append((cp, cp))
    return out


# Collation classes, in their primary order: white space, punctuation,
# symbols, digits, letters, then unified ideographs (which the default
# collation weighs after every script). Marks and format characters are
# ignorable and dropped from a key.
IGNORABLE, SPACE, PUNCT, SYMBOL, DIGIT, LETTER, IDEOGRAPH = -1, 0, 1, 2, 3, 4, 5
SPACE_CONTROLS = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x85}


def collation_class(cp, gc):
    if gc in ("Mn", "Me", "Cf", "Cs") or (gc == "Cc" and cp not in SPACE_CONTROLS):
        return IGNORABLE
    if gc == "Cc" or gc[0] == "Z":
        return SPACE
    if gc[0] == "P":
        return PUNCT
    if gc[0] == "S":
        return SYMBOL
    if gc == "Nd":
        return DIGIT
    return LETTER


def main():
    ucd, output = sys.argv[1], sys.argv[2]
    gc_of, decomposition, lower, digit = {}, {}, {}, {}
    for cp, fields in unicode_data(ucd):
        gc_of[cp] = fields[2]
        if fields[5] and not fields[1].startswith("<"):
            parts = fields[5].split()
            if parts[0].startswith("<"):
                parts = parts[1:]
            decomposition[cp] = [int(p, 16) for p in parts]
        if fields[13]:
            lower[cp] = int(fields[13], 16)
        if fields[2] == "Nd":
            digit[cp] = int(fields[6])

    # Lower-casing the page's way outside Turkic locales: the simple mapping,
    # plus the unconditional full mappings of SpecialCasing.txt that differ
    # from it (only U+0130 today). Final sigma is a rule in code.
    special = {}
    for fields in read_lines(os.path.join(ucd, "SpecialCasing.txt")):
        if len(fields) > 4 and fields[4]:
            continue  # conditional (language or context)
        cp = int(fields[0], 16)
        full = [int(p, 16) for p in fields[1].split()]
        if full != [lower.get(cp, cp)]:
            special[cp] = full

    # Decomposition, then full case folding, then the simple lower case
    # (folding maps some scripts to upper case), marks dropped.
    fold = {}
    for fields in read_lines(os.path.join(ucd, "CaseFolding.txt")):
        if fields[1] in ("C", "F"):
            fold[int(fields[0], 16)] = [int(p, 16) for p in fields[2].split()]

    def decompose(cp):
        if cp in decomposition:
            out = []
            for part in decomposition[cp]:
                out.extend(decompose(part))
            return out
        return [cp]

    def folded(cp):
        out = []
        for part in decompose(cp):
            for f in fold.get(part, [part]):
                for g in decompose(f):
                    for h in decompose(lower.get(g, g)):
                        if collation_class(h, gc_of.get(h, "Cn")) != IGNORABLE:
                            out.append(h)
        return out

    def plain(cp):
        """What the runtime gives a code point without a fold entry."""
        if collation_class(cp, gc_of.get(cp, "Cn")) == IGNORABLE:
            return []
        return [lower.get(cp, cp)]

    # The default collation element table says which characters share a
    # letter at the primary level beyond what decomposition tells (a ligature
    # ae, o with stroke, sharp s). A character whose primary weights are each
    # owned by a single character folds to those characters.
    primaries = {}
    for fields in read_lines(os.path.join(ucd, "allkeys.txt")):
        if fields[0].startswith("@"):
            continue
        cps = fields[0].split()
        if len(cps) != 1:
            continue  # contractions are not modelled
        weights = []
        for element in fields[1].split("]"):
            element = element.strip().lstrip("[").lstrip(".*")
            if element:
                primary = int(element.split(".")[0], 16)
                if primary:
                    weights.append(primary)
        primaries[int(cps[0], 16)] = weights
    owner = {}
    for cp in sorted(primaries):
        weights = primaries[cp]
        if len(weights) == 1 and weights[0] not in owner:
            owner[weights[0]] = cp

    def collation_fold(cp):
        weights = primaries.get(cp)
        if weights is not None and all(w in owner for w in weights):
            out = []
            for w in weights:
                out.extend(folded(owner[w]))
            return out
        return folded(cp)

    fold_table = {}
    for cp in sorted(set(gc_of) | set(primaries)):
        if cp < 0x80:
            continue  # ASCII is folded in code
        f = collation_fold(cp)
        if f != plain(cp):
            fold_table[cp] = f

    ideographs = set()
    for lo, hi in derived_ranges(ucd, "Unified_Ideograph", "PropList.txt"):
        ideographs.update(range(lo, hi + 1))
    classes = {SPACE: [], PUNCT: [], SYMBOL: [], DIGIT: [], IDEOGRAPH: [], IGNORABLE: []}
    for cp in sorted(gc_of):
        c = IDEOGRAPH if cp in ideographs else collation_class(cp, gc_of[cp])
        if c != LETTER:
            classes[c].append(cp)
    class_ranges = []
    for c, cps in classes.items():
        for lo, hi in runs(cps):
            class_ranges.append((lo, hi, c))
    class_ranges.sort()

    digit_ranges = runs(sorted(digit))
    for lo, hi in digit_ranges:
        for cp in range(lo, hi + 1):
            if digit[cp] != (cp - lo) % 10:
                sys.exit(f"digit U+{cp:04X} breaks the runs of ten")

    cased = derived_ranges(ucd, "Cased")
    ignorable = derived_ranges(ucd, "Case_Ignorable")

    w = []
    w.append("// Generated by core/tools/gen_unicode_tables.py from Debian's unicode-data; do not edit.")
    w.append('#include "base/unicode_tables.h"')
    w.append("namespace vx::unicode_tables {")

    def ranges(name, items):
        w.append(f"const Range {name}[] = {{")
        w.extend(f"  {{0x{lo:X}, 0x{hi:X}}}," for lo, hi in items)
        w.append("};")
        w.append(f"const std::size_t {name}Count = {len(items)};")

    w.append("const CodePointPair kLowerCase[] = {")
    w.extend(f"  {{0x{cp:X}, 0x{lower[cp]:X}}}," for cp in sorted(lower))
    w.append("};")
    w.append(f"const std::size_t kLowerCaseCount = {len(lower)};")

    pool = []

    def expansions(name, table):
        """A table of code points that map to runs of the shared pool."""
        w.append(f"const Expansion {name}[] = {{")
        for cp in sorted(table):
            w.append(f"  {{0x{cp:X}, {len(pool)}, {len(table[cp])}}},")
            pool.extend(table[cp])
        w.append("};")
        w.append(f"const std::size_t {name}Count = {len(table)};")

    expansions("kSpecialLowerCase", special)
    expansions("kCollationFold", fold_table)

    if len(pool) > 0xFFFF:
        sys.exit("the expansion pool outgrew its 16-bit offsets")
    w.append("const char32_t kExpansionPool[] = {")
    for i in range(0, len(pool), 12):
        w.append("  " + " ".join(f"0x{cp:X}," for cp in pool[i:i + 12]))
    w.append("};")

    ascii = [LETTER] * 128
    for lo, hi, c in class_ranges:
        for cp in range(lo, min(hi, 127) + 1):
            ascii[cp] = c
    w.append("const std::int8_t kAsciiCollationClasses[128] = {")
    for i in range(0, 128, 16):
        w.append("  " + " ".join(f"{c}," for c in ascii[i:i + 16]))
    w.append("};")
    w.append("const ClassRange kCollationClasses[] = {")
    w.extend(f"  {{0x{lo:X}, 0x{hi:X}, {c}}}," for lo, hi, c in class_ranges)
    w.append("};")
    w.append(f"const std::size_t kCollationClassesCount = {len(class_ranges)};")

    ranges("kDecimalDigits", digit_ranges)
    ranges("kCased", cased)
    ranges("kCaseIgnorable", ignorable)
    w.append("}  // namespace vx::unicode_tables")

    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(w) + "\n")

if __name__ == "__main__":
    main()

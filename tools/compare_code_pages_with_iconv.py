#!/usr/bin/env python3
"""Counts where the generated code page tables and the C library's iconv differ.

The library once converted with iconv (single-byte pages through a table
it built from iconv's decoding); this shows what a document made then may
read or pack differently now. It loads the C library with ctypes (Python's
standard library) and compares, for every code of every page, the character
each side decodes, and for every character, the code each side encodes.

    tools/compare_code_pages_with_iconv.py [--examples N]
"""

import ctypes
import ctypes.util
import sys

import generate_code_pages as tables

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
_libc.iconv_open.restype = ctypes.c_void_p
_libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
_libc.iconv.restype = ctypes.c_size_t
_libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)] * 2
_FAILED = ctypes.c_size_t(-1).value


class Iconv:
    def __init__(self, to, source):
        self.cd = _libc.iconv_open(to.encode(), source.encode())
        if self.cd == _FAILED:
            raise OSError("iconv cannot convert %s to %s" % (source, to))

    def __call__(self, data):
        """The converted bytes, or None when iconv refuses any of them."""
        _libc.iconv(self.cd, None, None, None, None)
        source = ctypes.create_string_buffer(data, len(data))
        target = ctypes.create_string_buffer(16)
        in_ptr, in_left = ctypes.c_char_p(ctypes.addressof(source)), ctypes.c_size_t(len(data))
        out_ptr, out_left = ctypes.c_char_p(ctypes.addressof(target)), ctypes.c_size_t(16)
        if _libc.iconv(self.cd, ctypes.byref(in_ptr), ctypes.byref(in_left),
                       ctypes.byref(out_ptr), ctypes.byref(out_left)) == _FAILED:
            return None
        _libc.iconv(self.cd, None, None, ctypes.byref(out_ptr), ctypes.byref(out_left))
        return target.raw[:16 - out_left.value]


def glibc_decoded(number, codes):
    to_utf8 = Iconv("UTF-32BE", "CP%d" % number)
    out = {}
    for code in codes:
        data = to_utf8(code.to_bytes(2 if code > 0xFF else 1, "big"))
        if data is not None and len(data) == 4:
            out[code] = int.from_bytes(data, "big")
    return out


def encoded_differently(number, ours):
    """Characters that the two sides encode to different codes (or only one does)."""
    here = tables.encodings(number, ours)
    if number in tables.SINGLE_BYTE:
        # Single-byte pages always encoded with a table of the decoded bytes.
        here.update({c: b for b, c in ours.items() if b >= 0x80})
        theirs_of = {c: b for b, c in glibc_decoded_with_fill(number).items() if b >= 0x80}
    else:
        from_utf8 = Iconv("CP%d" % number, "UTF-32BE")
    found = []
    for character in range(0x80, 0x10000):
        if 0xD800 <= character < 0xE000:
            continue
        if number in tables.SINGLE_BYTE:
            theirs = theirs_of.get(character)
        else:
            data = from_utf8(character.to_bytes(4, "big"))
            theirs = int.from_bytes(data, "big") if data else None
        if here.get(character) != theirs:
            found.append((character, here.get(character), theirs))
    return found


def glibc_decoded_with_fill(number):
    """A single-byte page as the library built it from iconv: undefined bytes
    stand for the character of their own value, or U+F700 + byte."""
    theirs = glibc_decoded(number, range(256))
    taken = set(theirs.values())
    for byte in range(256):
        theirs.setdefault(byte, byte if byte not in taken else 0xF700 + byte)
    return theirs


def compare(number, ours, examples):
    double_byte = number in tables.DOUBLE_BYTE
    codes = list(range(256))
    if double_byte:
        codes += [lead << 8 | trail for lead in range(0x80, 256) for trail in range(256)]
        # A lead byte of either side is no character of its own.
        codes = [c for c in codes if c <= 0xFF or (c >> 8) not in ours]
    theirs = glibc_decoded(number, codes) if double_byte else glibc_decoded_with_fill(number)
    only_ours = sorted(set(ours) - set(theirs))
    only_theirs = sorted(set(theirs) - set(ours))
    differ = sorted(c for c in set(ours) & set(theirs) if ours[c] != theirs[c])
    print("%5d: %6d codes here, %6d in iconv; decoded only here %5d, only by iconv %5d, differently %4d"
          % (number, len(ours), len(theirs), len(only_ours), len(only_theirs), len(differ)))
    for name, found in (("only here", only_ours), ("only iconv", only_theirs), ("differently", differ)):
        for code in found[:examples]:
            print("        %-11s %04X: here %s, iconv %s" % (
                name, code, "U+%04X" % ours[code] if code in ours else "-",
                "U+%04X" % theirs[code] if code in theirs else "-"))
    encoded = encoded_differently(number, ours)
    print("       characters encoded differently: %d" % len(encoded))
    for character, here, theirs in encoded[:examples]:
        print("        U+%04X: here %s, iconv %s" % (
            character, "%04X" % here if here is not None else "-", "%04X" % theirs if theirs is not None else "-"))


def main():
    examples = int(sys.argv[sys.argv.index("--examples") + 1]) if "--examples" in sys.argv else 3
    for number in tables.SINGLE_BYTE:
        compare(number, tables.single_byte_page(number), examples)
    for number in tables.DOUBLE_BYTE:
        compare(number, tables.double_byte_page(number), examples)


if __name__ == "__main__":
    main()

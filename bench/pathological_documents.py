#!/usr/bin/env python3
"""Writes one hostile input made from a small valid save document.

pathological_documents.py CASE SIZE BASE OUT

CASE is one of
  text      one element (the hero's name) holding SIZE bytes of text
  pictures  SIZE empty SavePicture elements in the picture list
  unknown   SIZE empty elements that no record declares, in the save title
  depth     SIZE unknown elements nested in one another
  tag       one start tag (the hero's name) with an attribute of SIZE bytes
  binary    a binary save (BASE is unused) whose picture list counts SIZE
            pictures of two bytes each, the least a picture can take

Everything is streamed to OUT, so that a gigabyte costs no memory here.
"""
import sys

CHUNK = 1 << 20


def repeat(out, piece, count):
    block = piece * max(1, CHUNK // len(piece))
    per_block = len(block) // len(piece)
    while count >= per_block:
        out.write(block)
        count -= per_block
    out.write(piece * count)


def split(base, start, end=None):
    head, rest = base.split(start, 1)
    if end is None:
        return head + start, rest
    _, tail = rest.split(end, 1)
    return head + start, end + tail


def document(case, size, base, out):
    if case == "text":
        head, tail = split(base, b"<hero_name>", b"</hero_name>")
        out.write(head)
        repeat(out, b"A", size)
    elif case == "pictures":
        head, tail = split(base, b"<pictures>", b"</pictures>")
        out.write(head)
        repeat(out, b'<SavePicture id="1"/>', size)
    elif case == "unknown":
        head, tail = split(base, b"<SaveTitle>")
        out.write(head)
        repeat(out, b"<x/>", size)
    elif case == "depth":
        head, tail = split(base, b"<SaveTitle>")
        out.write(head)
        repeat(out, b"<x>", size)
        repeat(out, b"</x>", size)
    elif case == "tag":
        head, tail = split(base, b"<hero_name")
        out.write(head + b' a="')
        repeat(out, b"A", size)
        out.write(b'"')
    else:
        sys.exit("unknown case " + case)
    out.write(tail)


def ber(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def binary(size, out):
    header = b"LcfSaveData"
    out.write(ber(len(header)) + header)
    count = ber(size)
    # Save's chunk 0x67 is the picture list: a count, then per picture its
    # id and the 0 that ends an empty record.
    out.write(ber(0x67) + ber(len(count) + 2 * size) + count)
    repeat(out, b"\x01\x00", size)


def main():
    case, size, base, target = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    with open(target, "wb") as out:
        if case == "binary":
            binary(size, out)
        else:
            with open(base, "rb") as source:
                document(case, size, source.read(), out)


main()

#!/usr/bin/env python3
"""Finishes a PE image written by GNU ld or strip: header checksum 0, nothing marked stripped.

GNU ld always computes the optional header's checksum and sets IMAGE_FILE_LINE_NUMS_STRIPPED;
strip also sets IMAGE_FILE_LOCAL_SYMS_STRIPPED (and may set IMAGE_FILE_DEBUG_STRIPPED, which
says the debug information is in a separate file). The executable carries none of them.
Rewrites each file in place.
"""
import struct
import sys

LINE_NUMS_STRIPPED = 0x0004
LOCAL_SYMS_STRIPPED = 0x0008
DEBUG_STRIPPED = 0x0200
PE32_PLUS = 0x20B


def finish(path):
    with open(path, "r+b") as f:
        image = bytearray(f.read())
        pe = struct.unpack_from("<I", image, 0x3C)[0]
        if image[0:2] != b"MZ" or image[pe:pe + 4] != b"PE\0\0":
            sys.exit(f"{path}: not a PE image")
        characteristics_at = pe + 4 + 18
        optional = pe + 4 + 20
        if struct.unpack_from("<H", image, optional)[0] != PE32_PLUS:
            sys.exit(f"{path}: not a PE32+ image")
        checksum_at = optional + 64
        characteristics = struct.unpack_from("<H", image, characteristics_at)[0]
        stripped_marks = LINE_NUMS_STRIPPED | LOCAL_SYMS_STRIPPED | DEBUG_STRIPPED
        struct.pack_into("<H", image, characteristics_at, characteristics & ~stripped_marks)
        struct.pack_into("<I", image, checksum_at, 0)
        f.seek(0)
        f.write(image)


if __name__ == "__main__":
    for arg in sys.argv[1:]:
        finish(arg)

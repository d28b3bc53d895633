#!/usr/bin/python3
"""Checks the image settings and resources of Quillora.exe, field by field.

Usage: check_pe.py <Quillora.exe> --icons <icon.ico> [--unstripped <Quillora.unstripped.exe>]

Every expected value below is what the operating system must find in the product's
executable: the headers and protection flags, the version resource, the one-line manifest,
the icon group and its PNG images, and the DLLs it needs. The executable ships stripped and
small; the unstripped image beside it is the same program with its symbols and DWARF. Exits 0 when all hold, 1 with one
line per difference otherwise, and 77 (skipped) when the executable has not been built.
"""
import argparse
import os
import struct
import sys

SKIP = 77
LANG_EN_US = 1033
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24

# Image settings: (what, expected).
IMAGE = [
    ("optional header magic (PE32+)", 0x20B),
    ("machine (AMD64)", 0x8664),
    ("subsystem (Windows GUI)", 2),
    ("major operating-system version", 6),
    ("minor operating-system version", 0),
    ("major subsystem version", 6),
    ("minor subsystem version", 0),
    # Executable image, large-address aware; nothing else (no stripped-line-numbers mark).
    ("characteristics", 0x0002 | 0x0020),
    # High-entropy VA, dynamic base, NX compatible, terminal-server aware; no control-flow guard.
    ("DLL characteristics", 0x0020 | 0x0040 | 0x0100 | 0x8000),
    ("stack reserve", 0x100000),
    ("stack commit", 0x1000),
    ("heap reserve", 0x100000),
    ("heap commit", 0x1000),
    ("header checksum", 0),
    ("signature (security directory size)", 0),
]

VERSION_FIXED = [
    ("StrucVersion", 0x00010000),
    ("FileVersionMS", (0 << 16) | 1),
    ("FileVersionLS", (0 << 16) | 0),
    ("ProductVersionMS", (0 << 16) | 1),
    ("ProductVersionLS", (0 << 16) | 0),
    ("FileFlagsMask", 0x3F),
    ("FileFlags", 0),
    ("FileOS", 0x40004),
    ("FileType", 1),
    ("FileSubtype", 0),
    ("FileDateMS", 0),
    ("FileDateLS", 0),
]

VERSION_STRINGS = [
    ("ProductName", "Quillora"),
    ("FileDescription", "Quillora"),
    ("FileVersion", "0.1.0"),
    ("ProductVersion", "0.1.0"),
]

# The icon group's entries: (image id, size in pixels); 256 is written as 0.
ICONS = [(1, 32), (2, 16), (3, 24), (4, 48), (5, 64), (6, 256)]

# The shipped executable's size limit, in bytes.
MAX_SIZE = 1_200_000

# DLLs that ship with Windows; the executable may import nothing else. ICU is delay-loaded.
SYSTEM_DLLS = {
    "advapi32.dll", "bcrypt.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll",
    "oleaut32.dll", "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
}

# Calls of Windows versions newer than the oldest one the image declares are looked up at run
# time: imported, a missing one would stop the loader with a dialog before the program could
# write its fatal report.
RUN_TIME_LOOKUPS = {
    b"GetDpiForWindow", b"AdjustWindowRectExForDpi", b"GetDpiForMonitor",
    b"SetProcessDpiAwarenessContext", b"SetThreadDescription", b"DwmSetWindowAttribute",
}


def manifest_text():
    """The manifest as the executable must carry it, built from its element table."""
    identity = [
        ("type", "win32"),
        ("name", "Microsoft.Windows.Common-Controls"),
        ("version", "6.0.0.0"),
        ("processorArchitecture", "*"),
        ("publicKeyToken", "6595b64144ccf1df"),
        ("language", "*"),
    ]
    gap = "  "
    attributes = "".join(f'{gap}{name}="{value}"' for name, value in identity)
    parts = [
        '<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">',
        "<dependency>",
        "<dependentAssembly>",
        f"<assemblyIdentity{attributes}{gap}/>",
        "</dependentAssembly>",
        "</dependency>",
        "</assembly>",
    ]
    return (" " + gap.join(parts) + " ").encode("utf-8")


def png_facts(data):
    """(width, height, bit depth, colour type, interlace, chunk names) of a PNG file."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    chunks, at = [], 8
    ihdr = None
    while at + 8 <= len(data):
        length, name = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        chunks.append(name.decode("latin-1"))
        if name == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        at += 12 + length
        if name == b"IEND":
            break
    if ihdr is None or at != len(data):
        return None
    width, height, depth, colour, _, _, interlace = ihdr
    return width, height, depth, colour, interlace, chunks


def ico_images(path):
    """The images of an .ico file, in file order."""
    with open(path, "rb") as f:
        data = f.read()
    _, _, count = struct.unpack_from("<HHH", data, 0)
    images = []
    for i in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        images.append(data[offset:offset + size])
    return images


class Checker:
    def __init__(self):
        self.failures = []
        self.count = 0

    def equal(self, what, actual, expected):
        self.count += 1
        if actual != expected:
            shown = lambda v: hex(v) if isinstance(v, int) and not isinstance(v, bool) else repr(v)
            self.failures.append(f"{what}: found {shown(actual)}, expected {shown(expected)}")

    def true(self, what, condition, detail=""):
        self.count += 1
        if not condition:
            self.failures.append(f"{what}{': ' + detail if detail else ''}")


def resources(pe):
    """{(type, id): [(language, bytes)]} of every resource."""
    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in kind.directory.entries:
            for lang in name.directory.entries:
                rva, size = lang.data.struct.OffsetToData, lang.data.struct.Size
                key = (kind.id, name.id)
                found.setdefault(key, []).append((lang.id, pe.get_data(rva, size)))
    return found


def check_image(pe, c):
    opt, head = pe.OPTIONAL_HEADER, pe.FILE_HEADER
    security = pe.OPTIONAL_HEADER.DATA_DIRECTORY[4]
    actual = {
        "optional header magic (PE32+)": opt.Magic,
        "machine (AMD64)": head.Machine,
        "subsystem (Windows GUI)": opt.Subsystem,
        "major operating-system version": opt.MajorOperatingSystemVersion,
        "minor operating-system version": opt.MinorOperatingSystemVersion,
        "major subsystem version": opt.MajorSubsystemVersion,
        "minor subsystem version": opt.MinorSubsystemVersion,
        "characteristics": head.Characteristics,
        "DLL characteristics": opt.DllCharacteristics,
        "stack reserve": opt.SizeOfStackReserve,
        "stack commit": opt.SizeOfStackCommit,
        "heap reserve": opt.SizeOfHeapReserve,
        "heap commit": opt.SizeOfHeapCommit,
        "header checksum": opt.CheckSum,
        "signature (security directory size)": security.Size,
    }
    for what, expected in IMAGE:
        c.equal(what, actual[what], expected)

    pdb_names = [
        d.entry.PdbFileName.rstrip(b"\0")
        for d in getattr(pe, "DIRECTORY_ENTRY_DEBUG", [])
        if d.entry is not None and hasattr(d.entry, "PdbFileName")
    ]
    c.equal("debug record's program database", pdb_names, [b"Quillora.pdb"])

    imported = sorted(e.dll.decode().lower() for e in pe.DIRECTORY_ENTRY_IMPORT)
    c.true("imports only system DLLs", set(imported) <= SYSTEM_DLLS,
           f"{sorted(set(imported) - SYSTEM_DLLS)} beside the system's")
    c.true("icu.dll is not a load-time import", "icu.dll" not in imported)
    names = {i.name for e in pe.DIRECTORY_ENTRY_IMPORT for i in e.imports if i.name}
    c.true("newer calls are looked up at run time", not names & RUN_TIME_LOOKUPS,
           f"{sorted(n.decode() for n in names & RUN_TIME_LOOKUPS)} imported")


def debug_sections(pe):
    """Names of the DWARF sections; GNU ld writes their long names as "/<offset>"."""
    names = [s.Name.rstrip(b"\0").decode("latin-1") for s in pe.sections]
    return [n for n in names if n.startswith(".debug") or n.startswith("/")]


def debug_records(pe):
    """(program database name, GUID and age) of each CodeView debug record."""
    return [
        (d.entry.PdbFileName.rstrip(b"\0"), d.entry.Signature_String, d.entry.Age)
        for d in getattr(pe, "DIRECTORY_ENTRY_DEBUG", [])
        if d.entry is not None and hasattr(d.entry, "PdbFileName")
    ]


def check_stripped(pe, path, unstripped_path, c):
    head = pe.FILE_HEADER
    c.equal("COFF symbol table (pointer, count)",
            (head.PointerToSymbolTable, head.NumberOfSymbols), (0, 0))
    c.equal("debug sections", debug_sections(pe), [])
    size = os.path.getsize(path)
    c.true(f"file size under {MAX_SIZE} bytes", size < MAX_SIZE, f"{size} bytes")
    if unstripped_path is None:
        return
    if not os.path.exists(unstripped_path):
        c.true("the unstripped image is beside the executable", False, unstripped_path)
        return
    import pefile
    full = pefile.PE(unstripped_path)
    c.true("the unstripped image has its COFF symbols", full.FILE_HEADER.NumberOfSymbols > 0)
    c.true("the unstripped image has its DWARF sections", bool(debug_sections(full)))
    # The same program: every section of the shipped image byte for byte, except the debug
    # directory's, which holds file offsets; its record names the same program database.
    sections = {s.Name: s.get_data() for s in full.sections}
    for section in pe.sections:
        name = section.Name.rstrip(b"\0").decode("latin-1")
        if name != ".buildid":
            c.true(f"section {name} is the unstripped image's",
                   sections.get(section.Name) == section.get_data())
    c.equal("the unstripped image's debug record", debug_records(full), debug_records(pe))


def check_resources(pe, c, ico_path):
    found = resources(pe)
    expected_keys = sorted([(RT_ICON, i) for i, _ in ICONS] + [
        (RT_GROUP_ICON, 32512), (RT_VERSION, 1), (RT_MANIFEST, 1)])
    c.equal("resources (type, id)", sorted(found), expected_keys)
    for key, copies in sorted(found.items()):
        c.equal(f"languages of resource {key}", [lang for lang, _ in copies], [LANG_EN_US])

    # Version resource.
    fixed = pe.VS_FIXEDFILEINFO[0] if hasattr(pe, "VS_FIXEDFILEINFO") else None
    for field, expected in VERSION_FIXED:
        c.equal(f"version {field}", getattr(fixed, field, None), expected)
    tables, translations = [], []
    for info in (pe.FileInfo[0] if hasattr(pe, "FileInfo") else []):
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                tables.append((table.LangID.decode(),
                               [(k.decode(), v.decode()) for k, v in table.entries.items()]))
        elif info.Key == b"VarFileInfo":
            translations += [v.entry for v in info.Var]
    c.equal("version string tables", tables, [("000004b0", VERSION_STRINGS)])
    c.equal("version translations", translations, [{b"Translation": "0x0000 0x04b0"}])

    # Manifest.
    manifest = found.get((RT_MANIFEST, 1), [(0, b"")])[0][1]
    c.equal("manifest length", len(manifest), 334)
    c.true("manifest has no byte-order mark", not manifest.startswith(b"\xef\xbb\xbf"))
    c.true("manifest has no line break", b"\n" not in manifest and b"\r" not in manifest)
    c.true("manifest starts and ends with one blank",
           manifest[:1] == b" " and manifest[-1:] == b" " and manifest[:2] != b"  "
           and manifest[-2:] != b"  ")
    c.equal("manifest bytes", manifest, manifest_text())

    # Icon group and images.
    group = found.get((RT_GROUP_ICON, 32512), [(0, b"")])[0][1]
    c.equal("icon group header (reserved, type, count)",
            struct.unpack_from("<HHH", group, 0) if len(group) >= 6 else None, (0, 1, 6))
    ico = ico_images(ico_path)
    c.equal("images in icon.ico", len(ico), len(ICONS))
    for index, (image_id, size) in enumerate(ICONS):
        at = 6 + 14 * index
        if len(group) < at + 14:
            c.true(f"icon group entry {index + 1}", False, "missing")
            continue
        width, height, colours, reserved, planes, bits, length, entry_id = struct.unpack_from(
            "<BBBBHHIH", group, at)
        byte = 0 if size == 256 else size
        c.equal(f"icon entry {index + 1} (width, height, colours, reserved, planes, bits, id)",
                (width, height, colours, reserved, planes, bits, entry_id),
                (byte, byte, 0, 0, 1, 32, image_id))
        image = found.get((RT_ICON, image_id), [(0, b"")])[0][1]
        c.equal(f"icon entry {index + 1} byte count", length, len(image))
        c.equal(f"icon image {image_id} PNG (width, height, depth, colour type, interlace, chunks)",
                png_facts(image), (size, size, 8, 6, 0, ["IHDR", "IDAT", "IEND"]))
        if index < len(ico):
            c.true(f"icon image {image_id} is image {index + 1} of icon.ico", image == ico[index])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("--icons", required=True)
    parser.add_argument("--unstripped")
    args = parser.parse_args()
    if not os.path.exists(args.exe):
        print(f"SKIP: {args.exe} is not built; run scripts/test-windows first")
        return SKIP
    try:
        import pefile
    except ImportError:
        print("SKIP: python3-pefile is not installed for /usr/bin/python3; run scripts/setup")
        return SKIP

    pe = pefile.PE(args.exe)
    c = Checker()
    check_image(pe, c)
    check_stripped(pe, args.exe, args.unstripped, c)
    check_resources(pe, c, args.icons)
    for failure in c.failures:
        print("FAIL:", failure)
    print(f"{c.count - len(c.failures)} of {c.count} checks hold for {args.exe}")
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())

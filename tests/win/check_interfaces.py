#!/usr/bin/env python3
"""Checks the WebView2 interfaces the Windows backend declares against the SDK's table.

The backend declares the COM interfaces it uses itself (src/shell/win/webview2_api.h), so no
SDK is needed to build it. A slot out of place, a wrong base or a mistyped IID compiles and
links cleanly and fails only on a machine with the runtime, so every declared interface is
compared with the table of the SDK's interfaces (tests/data/webview2/interfaces.json):
- its IID (the interface's static member kIid), when it declares one;
- its base interface;
- every method name at its slot, placeholders (QUILLORA_WV2_UNUSED) included, and the whole
  list: an interface a side implements must have every method, and one it calls is safest
  declared whole;
- the number of parameters of every method declared with its signature;
- the SDK's target product version (kTargetProductVersion), which the environment options
  report to the runtime.
The header is read strictly: anything in an interface body that is not one of these forms is
reported rather than skipped.

Usage: check_interfaces.py <webview2_api.h> <interfaces.json>
Exit status 0 when everything matches, 1 with one line per mismatch otherwise.
"""
import json
import re
import sys

PLACEHOLDER = re.compile(r"QUILLORA_WV2_UNUSED\s*\(\s*(\w+)\s*\)\s*;")
METHOD = re.compile(r"virtual\s+HRESULT\s+STDMETHODCALLTYPE\s+(\w+)\s*\(([^)]*)\)\s*=\s*0\s*;")
IID = re.compile(r"static\s+constexpr\s+GUID\s+kIid\s*=\s*\{([^;]*)\}\s*;")
TARGET_VERSION = re.compile(r'\bkTargetProductVersion\[\]\s*=\s*L"([^"]*)"\s*;')
INTERFACE = re.compile(r"\bstruct\s+(\w+)\s*:\s*(?:public\s+)?(\w+)\s*\{")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def guid_text(initializer):
    """'0x0528a73b, 0xe92d, 0x49f4, {0x92, 0x7a, ...}' -> '0528a73b-e92d-49f4-927a-...'."""
    numbers = [int(n, 16) for n in re.findall(r"0x([0-9a-fA-F]+)", initializer)]
    if len(numbers) != 11:
        return None
    tail = "".join("%02x" % n for n in numbers[3:])
    return "%08x-%04x-%04x-%s-%s" % (numbers[0], numbers[1], numbers[2], tail[:4], tail[4:])


def count_params(params):
    params = params.strip()
    if params in ("", "void"):
        return 0
    return params.count(",") + 1


def closing_brace(text, start):
    """The index of the brace closing the block that starts at `start` (after its "{")."""
    depth = 1
    for index in range(start, len(text)):
        if text[index] == "{":
            depth += 1
        elif text[index] == "}":
            depth -= 1
            if depth == 0:
                return index
    return len(text)


def read_header(text):
    """Returns ({name: interface}, [problems]) for every interface declared in `text`."""
    text = strip_comments(text)
    declared, problems = {}, []
    for found in INTERFACE.finditer(text):
        name, base = found.group(1), found.group(2)
        body = text[found.end():closing_brace(text, found.end())]
        members = []
        for pattern, kind in ((PLACEHOLDER, "placeholder"), (METHOD, "method"), (IID, "iid")):
            for m in pattern.finditer(body):
                members.append((m.start(), kind, m))
        rest = body
        for pattern in (PLACEHOLDER, METHOD, IID):
            rest = pattern.sub(" ", rest)
        if rest.strip():
            problems.append("%s: cannot read %r" % (name, " ".join(rest.split())))
        interface = {"base": base, "iid": None, "methods": []}
        for _, kind, m in sorted(members, key=lambda member: member[0]):
            if kind == "iid":
                interface["iid"] = guid_text(m.group(1))
                if interface["iid"] is None:
                    problems.append("%s: cannot read the IID {%s}" % (name, m.group(1).strip()))
            elif kind == "placeholder":
                interface["methods"].append((m.group(1), None))
            else:
                interface["methods"].append((m.group(1), count_params(m.group(2))))
        declared[name] = interface
    return declared, problems


def own_slot(table, name):
    """The vtable slot of the first own method of interface `name`, per the table."""
    slot, base = 3, table[name]["base"]
    while base != "IUnknown":
        slot += len(table[base]["methods"])
        base = table[base]["base"]
    return slot


def compare(declared, table):
    problems = []
    for name, interface in declared.items():
        reference = table.get(name)
        if reference is None:
            problems.append("%s: not an interface of the SDK" % name)
            continue
        if interface["iid"] is not None and interface["iid"] != reference["iid"]:
            problems.append("%s: IID %s here, %s in the SDK"
                            % (name, interface["iid"], reference["iid"]))
        if interface["base"] != reference["base"]:
            problems.append("%s: based on %s here, on %s in the SDK"
                            % (name, interface["base"], reference["base"]))
            continue
        first = own_slot(table, name)
        ours, theirs = interface["methods"], reference["methods"]
        for index in range(max(len(ours), len(theirs))):
            slot = first + index
            if index >= len(ours):
                problems.append("%s: slot %d (%s) is not declared"
                                % (name, slot, theirs[index]["name"]))
            elif index >= len(theirs):
                problems.append("%s: slot %d is %s here, past the SDK's last method"
                                % (name, slot, ours[index][0]))
            elif ours[index][0] != theirs[index]["name"]:
                problems.append("%s: slot %d is %s here, %s in the SDK"
                                % (name, slot, ours[index][0], theirs[index]["name"]))
            elif ours[index][1] is not None and ours[index][1] != len(theirs[index]["params"]):
                problems.append("%s: %s takes %d parameters here, %d in the SDK"
                                % (name, ours[index][0], ours[index][1],
                                   len(theirs[index]["params"])))
    return problems


def check_target_version(header_text, target_version):
    found = TARGET_VERSION.search(strip_comments(header_text))
    if found is None:
        return ["kTargetProductVersion is not declared"]
    if found.group(1) != target_version:
        return ["kTargetProductVersion is %s here, %s in the SDK" % (found.group(1), target_version)]
    return []


def check(header_text, table, target_version=None):
    declared, problems = read_header(header_text)
    if not declared:
        problems.append("no interface declared")
    if target_version is not None:
        problems += check_target_version(header_text, target_version)
    return problems + compare(declared, table)


def main(argv):
    if len(argv) != 3:
        print("usage: check_interfaces.py <webview2_api.h> <interfaces.json>", file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as header, open(argv[2], encoding="utf-8") as table:
        reference = json.load(table)
        problems = check(header.read(), reference["interfaces"], reference["target_product_version"])
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

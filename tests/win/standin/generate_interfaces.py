#!/usr/bin/env python3
"""Writes the stand-in runtime's COM interfaces from the WebView2 interface table.

  generate_interfaces.py TABLE OUT_HEADER OUT_SOURCE LEAF... [--declare NAME...]

TABLE is interfaces.json (IID, base and own methods in vtable order of every interface of the
SDK's header). For each LEAF interface and every interface it derives from, the header
declares the interface as an abstract struct whose virtual methods follow the table's order,
so the vtables come from the table alone and never from the program's own declarations: a slot
that either side has wrong shows up as a call recorded under the wrong name.

For each LEAF the header also declares a class `<LEAF>Recorder` that implements every method
of the chain. Each method records the call and its arguments (through `record_call`, which
the stand-in's objects implement) and then runs `do_<method>`, whose default answers
`unhandled()` (E_NOTIMPL unless an object says otherwise). The stand-in's objects override the
`do_` methods they play. The source file holds the method bodies and the table's IIDs. Interfaces after --declare
(the program's own handlers and options, which the stand-in calls) are only declared.
"""
import json
import re
import sys

# Value types of the table that are not interfaces, with how a call records them. Windows
# headers declare HWND, RECT, POINT, VARIANT and IStream; the rest are declared here with the
# layout Microsoft documents (enumerations are 32-bit).
STRUCTS = {
    "EventRegistrationToken": "struct EventRegistrationToken {\n  INT64 value;\n};",
    "COREWEBVIEW2_COLOR": "struct COREWEBVIEW2_COLOR {\n  BYTE A;\n  BYTE R;\n  BYTE G;\n  BYTE B;\n};",
}
NUMBERS = {"BOOL", "int", "UINT32", "UINT64", "double"}
RECORDED_BY_VALUE = {
    "LPCWSTR": "add_text",
    "RECT": "add_rect",
    "POINT": "add_point",
    "COREWEBVIEW2_COLOR": "add_color",
    "EventRegistrationToken": "add_token",
    "HWND": "add_pointer",
}
KNOWN_BY_WINDOWS = {"HWND", "RECT", "POINT", "VARIANT", "IStream", "IUnknown", "LPCWSTR", "LPWSTR",
                    "BOOL", "int", "UINT32", "UINT64", "double", "HRESULT"}


def split_param(param):
    """'ICoreWebView2Settings **settings' -> ('ICoreWebView2Settings **', 'settings')."""
    match = re.fullmatch(r"(.*?[\s*])(\w+)", param.strip())
    if not match:
        raise SystemExit(f"cannot read parameter {param!r}")
    return match.group(1).strip(), match.group(2)


def base_type(type_text):
    return re.sub(r"\bconst\b|\*", "", type_text).strip()


def chain_of(table, name):
    """The interface and its bases, IUnknown excluded, base first."""
    chain = []
    while name != "IUnknown":
        if name not in table:
            raise SystemExit(f"interface {name} is not in the table")
        chain.append(name)
        name = table[name]["base"]
    return list(reversed(chain))


def guid_initializer(iid):
    parts = iid.split("-")
    tail = parts[3] + parts[4]
    data4 = ", ".join(f"0x{tail[i:i + 2]}" for i in range(0, 16, 2))
    return f"{{0x{parts[0]}, 0x{parts[1]}, 0x{parts[2]}, {{{data4}}}}}"


def cpp_params(method):
    return ", ".join(f"{t} {n}" for t, n in map(split_param, method["params"]))


def record_line(type_text, name):
    """The statement that adds one argument to the call's record, or None."""
    base = base_type(type_text)
    if "*" in type_text:
        return f'args.add_pointer("{name}", {name});'
    if base.startswith("COREWEBVIEW2_") and base not in STRUCTS:
        # Enumerations hold flags too (..._KINDS_ALL is 0xFFFFFFFF): recorded as unsigned.
        return f'args.add_number("{name}", static_cast<long long>(static_cast<unsigned>({name})));'
    if base in NUMBERS:
        if base == "double":
            return f'args.add_real("{name}", {name});'
        return f'args.add_number("{name}", static_cast<long long>({name}));'
    if base in RECORDED_BY_VALUE:
        return f'args.{RECORDED_BY_VALUE[base]}("{name}", {name});'
    return None


def main():
    table_path, header_path, source_path, *names = sys.argv[1:]
    split = names.index("--declare") if "--declare" in names else len(names)
    leaves, declare_only = names[:split], names[split + 1:]
    with open(table_path, encoding="utf-8") as f:
        table = json.load(f)["interfaces"]

    declared = []  # interfaces to declare, bases before the interfaces deriving from them
    for leaf in leaves + declare_only:
        for name in chain_of(table, leaf):
            if name not in declared:
                declared.append(name)

    value_types = set()
    for name in declared:
        for method in table[name]["methods"]:
            if method["ret"] != "HRESULT":
                raise SystemExit(f"{name}::{method['name']} does not return HRESULT")
            for param in method["params"]:
                value_types.add(base_type(split_param(param)[0]))
    enums = sorted(t for t in value_types
                   if t.startswith("COREWEBVIEW2_") and t not in STRUCTS and t not in table)
    unknown = sorted(t for t in value_types
                     if t not in table and t not in STRUCTS and t not in KNOWN_BY_WINDOWS
                     and t not in enums)
    if unknown:
        raise SystemExit("types the generator does not know: " + ", ".join(unknown))
    forward = sorted(t for t in value_types if t in table and t not in declared)

    h = []
    h.append("// Generated by tests/win/standin/generate_interfaces.py from interfaces.json.")
    h.append("// Do not edit: change the generator or the table.")
    h.append("#pragma once\n")
    h.append("#include <windows.h>\n// windows.h first: the COM headers rely on its types.")
    h.append("#include <oaidl.h>\n#include <objidl.h>\n")
    h.append('#include "call_args.h"\n')
    h.append("namespace standin::wv2 {\n")
    for name in sorted(STRUCTS):
        if name in value_types:
            h.append(STRUCTS[name])
    for name in enums:
        h.append(f"enum {name} : int {{}};")
    h.append("")
    for name in forward + declared:
        h.append(f"struct {name};")
    h.append("")
    for name in declared:
        entry = table[name]
        h.append(f"// {entry['iid']}")
        h.append(f"struct {name} : {entry['base']} {{")
        for method in entry["methods"]:
            h.append(f"  virtual HRESULT STDMETHODCALLTYPE {method['name']}({cpp_params(method)}) = 0;")
        h.append("};")
    h.append("")
    h.append("// Every interface of the table, for naming the IIDs a caller asks for.")
    h.append("struct InterfaceName {\n  GUID iid;\n  const char* name;\n};")
    h.append("extern const InterfaceName kInterfaces[];")
    h.append("extern const unsigned kInterfaceCount;")
    h.append("// The IID of each declared interface.")
    for name in declared:
        h.append(f"extern const GUID kIid_{name};")
    h.append("")

    s = []
    s.append("// Generated by tests/win/standin/generate_interfaces.py from interfaces.json.")
    s.append('#include "standin_interfaces.h"\n')
    s.append("namespace standin::wv2 {\n")
    s.append("const InterfaceName kInterfaces[] = {")
    for name, entry in table.items():
        s.append(f'    {{{guid_initializer(entry["iid"])}, "{name}"}},')
    s.append("};")
    s.append(f"const unsigned kInterfaceCount = {len(table)};\n")
    for name in declared:
        s.append(f"const GUID kIid_{name} = {guid_initializer(table[name]['iid'])};")
    s.append("")

    for leaf in leaves:
        chain = chain_of(table, leaf)
        seen = set()
        for name in chain:
            for method in table[name]["methods"]:
                if method["name"] in seen:
                    raise SystemExit(f"{leaf}: method name {method['name']} appears twice")
                seen.add(method["name"])
        cls = f"{leaf}Recorder"
        h.append(f"// Records every call of {leaf}'s chain, then plays it with do_<method>.")
        h.append(f"class {cls} : public {leaf} {{")
        h.append(" public:")
        h.append("  // The interfaces an object of this class answers QueryInterface for, base first.")
        h.append(f"  static constexpr unsigned kChainLength = {len(chain)};")
        h.append("  static const GUID* const kChain[kChainLength];")
        for name in chain:
            for method in table[name]["methods"]:
                h.append(f"  HRESULT STDMETHODCALLTYPE {method['name']}({cpp_params(method)}) final;")
        h.append("\n protected:")
        h.append("  virtual ~" + cls + "() = default;")
        h.append("  // Adds one call to the record; `call` is \"<interface>.<method>\".")
        h.append("  virtual void record_call(const char* call, CallArgs& args) = 0;")
        h.append("  // What a method that the object does not play answers.")
        h.append("  virtual HRESULT unhandled(const char* call) = 0;")
        for name in chain:
            for method in table[name]["methods"]:
                params = cpp_params(method)
                h.append(f"  virtual HRESULT do_{method['name']}({params}) {{")
                names = [n for _, n in map(split_param, method["params"])]
                if names:
                    h.append("    " + " ".join(f"(void){n};" for n in names))
                h.append(f'    return unhandled("{name}.{method["name"]}");')
                h.append("  }")
        h.append("};\n")

        s.append(f"const GUID* const {cls}::kChain[{cls}::kChainLength] = {{")
        s.append("    " + ", ".join(f"&kIid_{name}" for name in chain) + "};")
        for name in chain:
            for method in table[name]["methods"]:
                params = method["params"]
                names = [n for _, n in map(split_param, params)]
                s.append(f"HRESULT STDMETHODCALLTYPE {cls}::{method['name']}({cpp_params(method)}) {{")
                s.append("  CallArgs args;")
                for t, n in map(split_param, params):
                    line = record_line(t, n)
                    if line:
                        s.append("  " + line)
                s.append(f'  record_call("{name}.{method["name"]}", args);')
                s.append(f"  return do_{method['name']}({', '.join(names)});")
                s.append("}")
        s.append("")

    h.append("}  // namespace standin::wv2")
    s.append("}  // namespace standin::wv2")
    with open(header_path, "w", encoding="utf-8") as f:
        f.write("\n".join(h) + "\n")
    with open(source_path, "w", encoding="utf-8") as f:
        f.write("\n".join(s) + "\n")


if __name__ == "__main__":
    main()

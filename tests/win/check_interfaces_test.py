#!/usr/bin/env python3
"""The interface check finds each kind of declaration mistake, at the right slot."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_interfaces  # noqa: E402

TABLE = {
    "IThing": {"iid": "0528a73b-e92d-49f4-927a-e547dddaa37d", "base": "IUnknown", "methods": [
        {"name": "get_Size", "params": ["int *size"]},
        {"name": "put_Size", "params": ["int size"]},
    ]},
    "IThing2": {"iid": "11cb3acd-9bc8-43b8-83bf-f40753714f87", "base": "IThing", "methods": [
        {"name": "Open", "params": ["LPCWSTR name", "BOOL shared"]},
        {"name": "Close", "params": []},
    ]},
}

THING = """
struct IThing : IUnknown {
  static constexpr GUID kIid = {
      0x0528a73b, 0xe92d, 0x49f4, {0x92, 0x7a, 0xe5, 0x47, 0xdd, 0xda, 0xa3, 0x7d}};
  QUILLORA_WV2_UNUSED(get_Size);  // a comment
  virtual HRESULT STDMETHODCALLTYPE put_Size(int size) = 0;
};
"""


def thing2(body):
    return THING + "struct IThing2 : IThing {\n" + body + "\n};\n"


class CheckInterfaces(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (what, header, the problems reported)
            ("all match", thing2("""
               virtual HRESULT STDMETHODCALLTYPE
               Open(LPCWSTR name, BOOL shared) = 0;
               virtual HRESULT STDMETHODCALLTYPE Close() = 0;"""), []),
            ("a wrong IID", THING.replace("0xa3, 0x7d", "0xa3, 0x57"),
             ["IThing: IID 0528a73b-e92d-49f4-927a-e547dddaa357 here, "
              "0528a73b-e92d-49f4-927a-e547dddaa37d in the SDK"]),
            ("an IID that is not one", THING.replace("0xa3, 0x7d", "0xa3"),
             ["IThing: cannot read the IID {0x0528a73b, 0xe92d, 0x49f4, {0x92, 0x7a, 0xe5, "
              "0x47, 0xdd, 0xda, 0xa3}}"]),
            ("a wrong base", "struct IThing2 : IUnknown {};",
             ["IThing2: based on IUnknown here, on IThing in the SDK"]),
            ("two methods swapped, counted after the base's", thing2("""
               QUILLORA_WV2_UNUSED(Close);
               QUILLORA_WV2_UNUSED(Open);"""),
             ["IThing2: slot 5 is Close here, Open in the SDK",
              "IThing2: slot 6 is Open here, Close in the SDK"]),
            ("a method left out", thing2("QUILLORA_WV2_UNUSED(Open);"),
             ["IThing2: slot 6 (Close) is not declared"]),
            ("a method too many", thing2("""
               QUILLORA_WV2_UNUSED(Open);
               QUILLORA_WV2_UNUSED(Close);
               QUILLORA_WV2_UNUSED(Reopen);"""),
             ["IThing2: slot 7 is Reopen here, past the SDK's last method"]),
            ("a parameter missing", thing2("""
               virtual HRESULT STDMETHODCALLTYPE Open(LPCWSTR name) = 0;
               QUILLORA_WV2_UNUSED(Close);"""),
             ["IThing2: Open takes 1 parameters here, 2 in the SDK"]),
            ("a member in another form", thing2("""
               virtual void Open() = 0;
               QUILLORA_WV2_UNUSED(Close);"""),
             ["IThing2: cannot read 'virtual void Open() = 0;'",
              "IThing2: slot 5 is Close here, Open in the SDK",
              "IThing2: slot 6 (Close) is not declared"]),
            ("an interface the SDK does not have", "struct IOther : IUnknown {};",
             ["IOther: not an interface of the SDK"]),
            ("nothing declared", "struct EventRegistrationToken { int value; };",
             ["no interface declared"]),
        ]
        for what, header, problems in cases:
            with self.subTest(what):
                self.assertEqual(check_interfaces.check(header, TABLE), problems)

    def test_target_version(self):
        cases = [
            ('inline constexpr wchar_t kTargetProductVersion[] = L"144.0.3719.77";', []),
            ('inline constexpr wchar_t kTargetProductVersion[] = L"144.0.3719.7";',
             ["kTargetProductVersion is 144.0.3719.7 here, 144.0.3719.77 in the SDK"]),
            ('// kTargetProductVersion[] = L"144.0.3719.77";',
             ["kTargetProductVersion is not declared"]),
        ]
        for declaration, problems in cases:
            with self.subTest(declaration):
                self.assertEqual(
                    check_interfaces.check(THING + declaration, TABLE, "144.0.3719.77"), problems)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Writes stub classes for WebView2 interfaces, read from the SDK's WebView2.h:
for each interface named on the command line, a class TStub<Name> that
derives from it and answers every method of it and of its bases, IUnknown
aside, with E_NOTIMPL. The tests' fakes derive from these and override the
few methods they need, so a fake stays short and still matches the SDK's
interface exactly.

    make_webview2_stubs.py WebView2.h OUT.h ICoreWebView2_4 ICoreWebView2Settings4 ...
"""

import os
import re
import sys


def parse_interfaces(header):
    """name -> (base, [method signature without '= 0;'])"""
    interfaces = {}
    pattern = re.compile(r'MIDL_INTERFACE\("[0-9a-fA-F-]+"\)\s*\n\s*(\w+)\s*:\s*public\s+(\w+)\s*\{\s*public:(.*?)\n\s*\};',
                         re.S)
    for name, base, body in pattern.findall(header):
        body = re.sub(r"/\*.*?\*/", "", body, flags=re.S)
        methods = []
        for decl in re.findall(r"virtual\s+(.*?)\s*=\s*0\s*;", body, flags=re.S):
            decl = " ".join(decl.split())
            if not decl.startswith("HRESULT STDMETHODCALLTYPE "):
                raise SystemExit("%s: a method that does not return HRESULT: %s" % (name, decl))
            methods.append(decl)
        interfaces[name] = (base, methods)
    return interfaces


def chain(interfaces, name):
    """The methods of `name` and of its bases up to IUnknown, bases first."""
    if name == "IUnknown":
        return []
    if name not in interfaces:
        raise SystemExit("no interface %s in the header" % name)
    base, methods = interfaces[name]
    return chain(interfaces, base) + methods


def main():
    if len(sys.argv) < 4:
        raise SystemExit(__doc__)
    header_path, out_path, names = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(header_path, encoding="utf-8", errors="replace") as f:
        interfaces = parse_interfaces(f.read())
    lines = [
        "// Made by shell/win32/testing/make_webview2_stubs.py from the SDK's WebView2.h",
        "// at build time; not to be edited.",
        "#pragma once",
        "// The stubs name parameters they do not use.",
        "#pragma GCC system_header",
        "",
        '#include "WebView2.h"',
        "",
        "namespace brenwick::testing {",
        "",
    ]
    for name in names:
        lines.append("class TStub%s : public %s {" % (name, name))
        lines.append(" public:")
        for method in chain(interfaces, name):
            lines.append("  %s override { return E_NOTIMPL; }" % method)
        lines.append("};")
        lines.append("")
    lines.append("}  // namespace brenwick::testing")
    # Replaced whole, so a reader never sees half a file.
    with open(out_path + ".tmp", "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(out_path + ".tmp", out_path)


if __name__ == "__main__":
    main()

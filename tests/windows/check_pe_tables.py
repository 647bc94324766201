#!/usr/bin/env python3
"""The PE tables of QmParam.dll, as objdump reads them: the export table holds
exactly the QM_ names that encoder/QmParam.h declares, undecorated, and the
import table names Windows' own DLLs only (the compiler's runtime is linked
in). Usage: check_pe_tables.py QMPARAM_H OBJDUMP=DLL [OBJDUMP=DLL ...]"""
import re
import subprocess
import sys

# Windows' own DLLs that the library may import from.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll"}


def declared_entry_points(header):
    with open(header, encoding="utf-8") as f:
        return set(re.findall(r"QMPARAM_EXPORT\s+int32_t\s+(QM_\w+)\s*\(", f.read()))


def tables(objdump, dll):
    text = subprocess.run([objdump, "-p", dll], check=True, capture_output=True, text=True).stdout
    pe_format = re.search(r"file format (\S+)", text).group(1)
    exports = re.search(r"\[Ordinal/Name Pointer\] Table\n(.*?)(?:\n\n|\Z)", text, re.S)
    names = re.findall(r"\[\s*\d+\]\s+(\S+)", exports.group(1)) if exports else []
    imports = re.findall(r"DLL Name: (\S+)", text)
    return pe_format, names, imports


def main():
    expected = declared_entry_points(sys.argv[1])
    failures = []
    if len(expected) != 17:
        failures.append(f"{sys.argv[1]} declares {len(expected)} entry points, not 17")
    for argument in sys.argv[2:]:
        objdump, dll = argument.split("=", 1)
        pe_format, names, imports = tables(objdump, dll)
        wanted_format = "pei-i386" if "i686" in objdump else "pei-x86-64"
        if pe_format != wanted_format:
            failures.append(f"{dll}: {pe_format}, expected {wanted_format}")
        print(f"{dll} ({pe_format})\n  exports: {' '.join(names)}\n  imports: {' '.join(imports)}")
        if len(names) != len(set(names)) or set(names) != expected:
            failures.append(f"{dll}: exports {sorted(set(names) ^ expected)} differ from the header")
        decorated = [n for n in names if n.startswith("_") or "@" in n]
        if decorated:
            failures.append(f"{dll}: decorated export names {decorated}")
        foreign = [d for d in imports if d.lower() not in SYSTEM_DLLS]
        if foreign:
            failures.append(f"{dll}: imports from {foreign}, which are not Windows' own DLLs")
        if not imports:
            failures.append(f"{dll}: no import table found")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Fails on an include that runs up the layers, or on a system header where it does not belong.

Layers, lowest first; a folder may include its own layer and those below it:
  base <- disk <- os <- common, resources <- engine <- devices <- ui <- app, uninstall
tools/, tests/, fuzz/ and bench/ sit on top and may include anything but the rules below.
- os/*.h is the seam: it names neither os/sim nor os/win32.
- os/sim/ and os/win32/ are included only by themselves and by programs and tests; the
  entry point of the build on the simulated machine's devices (app/program/*_sim_main.cpp)
  may include os/sim/.
- os/sim/hosted/ (the device side's machine under the real system) includes no other
  os/sim/ header than the machine's own: nothing of the simulated windows or files.
- Windows headers appear only under os/win32/ and in the test folders of the Windows build
  (tests/<name>_win32/), which hold the device layer's records against the system's own.
- app/ and uninstall/ never include each other.

Usage: check_layers.py ROOT    (exit 1 and one line per fault)
       check_layers.py --self-test
"""
import os
import re
import sys
import tempfile

LEVELS = {"base": 0, "disk": 1, "os": 2, "common": 3, "resources": 3, "engine": 4, "devices": 5,
          "ui": 6, "app": 7, "uninstall": 7}
TOP = {"tools", "tests", "fuzz", "bench"}
SIM_ENTRY = re.compile(r"^app/program/[^/]*_sim_main\.cpp$")
HOSTED_MAY_INCLUDE = {"os/sim/sim_machine.h", "os/sim/sim_detail.h"}
SOURCE_SUFFIXES = (".h", ".cpp", ".c", ".rc")
INCLUDE = re.compile(r'^\s*#\s*include\s+([<"])([^>"]+)[>"]')
WINDOWS_HEADERS = {"windows.h", "winioctl.h", "setupapi.h", "shlobj.h", "shellapi.h", "commctrl.h",
                   "winuser.h", "wingdi.h", "winbase.h", "objbase.h", "shobjidl.h", "winsvc.h",
                   "hidsdi.h", "dbt.h", "cfgmgr32.h", "aclapi.h", "sddl.h", "ntddscsi.h", "ntdddisk.h",
                   "ntddstor.h", "ntddvol.h", "usbioctl.h", "usbiodef.h", "usbspec.h", "initguid.h",
                   "ddk/mountmgr.h"}
WINDOWS_TESTS = re.compile(r"^tests/[^/]+_win32/")


def folder_of(path):
    """The layer folder and, for os, its implementation (sim, win32 or None)."""
    parts = path.split("/")
    top = parts[0]
    impl = parts[1] if top == "os" and len(parts) > 2 and parts[1] in ("sim", "win32") else None
    return top, impl


def faults_in(root):
    faults = []
    for top in sorted(LEVELS.keys() | TOP):
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
                faults.extend(check_file(root, path))
    return faults


def check_file(root, path):
    faults = []
    top, impl = folder_of(path)
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, target = m.groups()
            where = f"{path}:{number}: "
            if kind == "<":
                if target.lower() in WINDOWS_HEADERS and impl != "win32" and not WINDOWS_TESTS.match(path):
                    faults.append(where + f"<{target}> outside os/win32")
                continue
            ttop, timpl = folder_of(target)
            if ttop not in LEVELS:
                continue
            if path.startswith("os/sim/hosted/") and target.startswith("os/sim/") and \
                    target not in HOSTED_MAY_INCLUDE and not target.startswith("os/sim/devices/"):
                faults.append(where + f"{target}: the hosted device side sees no simulated window or file")
                continue
            if timpl == "sim" and SIM_ENTRY.match(path):
                continue
            if timpl and timpl != impl and top not in TOP:
                faults.append(where + f"{target}: os/{timpl} is included only by itself, programs and tests")
                continue
            if top in TOP:
                continue
            if top == "os" and impl is None and timpl:
                faults.append(where + f"{target}: the os seam names no implementation")
            elif LEVELS[ttop] > LEVELS[top]:
                faults.append(where + f"{target}: {top} may not include the higher layer {ttop}")
            elif LEVELS[ttop] == LEVELS[top] and ttop != top and {top, ttop} != {"common", "resources"}:
                faults.append(where + f"{target}: {top} and {ttop} are side by side")
    return faults


def self_test():
    cases = [
        ("base/a.h", '#include "disk/b.h"\n', True),
        ("disk/a.cpp", '#include "base/b.h"\n', False),
        ("engine/fat/a.cpp", '#include "devices/model/disk.h"\n', True),
        ("devices/dock/a.cpp", '#include "engine/copy/progress_step.h"\n', False),
        ("common/a.cpp", '#include <windows.h>\n', True),
        ("os/win32/a.cpp", '#include <windows.h>\n', False),
        ("os/file.h", '#include "os/sim/sim_machine.h"\n', True),
        ("engine/a.cpp", '#include "os/sim/sim_machine.h"\n', True),
        ("tools/a.cpp", '#include "os/sim/sim_machine.h"\n', False),
        ("app/a.cpp", '#include "uninstall/b.h"\n', True),
        ("ui/a.cpp", '#include "app/b.h"\n', True),
        ("app/program/kestovar_sim_main.cpp", '#include "os/sim/devices/machine_file.h"\n', False),
        ("app/program/kestovar_main.cpp", '#include "os/sim/devices/machine_file.h"\n', True),
        ("app/sim_main.cpp", '#include "os/sim/sim_machine.h"\n', True),
        ("os/sim/hosted/a.cpp", '#include "os/sim/sim_machine.h"\n', False),
        ("os/sim/hosted/a.cpp", '#include "os/sim/sim_windows.h"\n', True),
        ("tests/devices_win32/a.cpp", '#include <windows.h>\n', False),
        ("tests/devices_win32/a.cpp", '#include <ddk/mountmgr.h>\n', False),
        ("tests/devices/a.cpp", '#include <windows.h>\n', True),
        ("tests/os/win32/a.cpp", '#include <windows.h>\n', True),
        ("tests/devices_win32/sub/a.cpp", '#include <windows.h>\n', False),
        ("tests/win32_devices/a.cpp", '#include <setupapi.h>\n', True),
        ("devices/nt/a.cpp", '#include <ntddscsi.h>\n', True),
        ("devices/usb/a.cpp", '#include <usbioctl.h>\n', True),
    ]
    failed = 0
    for path, text, expect_fault in cases:
        with tempfile.TemporaryDirectory() as root:
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full))
            with open(full, "w") as f:
                f.write(text)
            found = bool(faults_in(root))
        if found != expect_fault:
            print(f"self-test: {path} with {text.strip()}: expected {'a fault' if expect_fault else 'none'}")
            failed += 1
    return failed


def main():
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(1 if self_test() else 0)
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    faults = faults_in(sys.argv[1])
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()

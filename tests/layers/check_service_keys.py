#!/usr/bin/env python3
"""Fails where product code deletes a key under the services key by hand.

A service goes only through the service manager, after its configuration showed it is
ours; deleting its key would remove whatever service has that name, loaded or not. The
simulated service manager (os/sim/) models that deletion and is the one place allowed.

Usage: check_service_keys.py ROOT    (exit 1 and one line per fault)
"""
import os
import re
import sys

PRODUCT = ("base", "disk", "os", "common", "engine", "devices", "ui", "app", "uninstall", "tools")
ALLOWED = (os.path.join("os", "sim"),)
FAULTS = (re.compile(r"\bDeleteServiceKey\b"),
          re.compile(r"(DeleteRegistryKey|DeleteKeyTree|RegDeleteKey\w*)\s*\([^;]*(ServiceKeyPath|Services\\\\)"))


def main(root):
    faults = []
    for top in PRODUCT:
        for folder, _, files in os.walk(os.path.join(root, top)):
            rel = os.path.relpath(folder, root)
            if any(rel == a or rel.startswith(a + os.sep) for a in ALLOWED):
                continue
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for fault in FAULTS:
                    for m in fault.finditer(text):
                        line = text.count("\n", 0, m.start()) + 1
                        faults.append(f"{os.path.relpath(path, root)}:{line}: service key deleted by hand")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

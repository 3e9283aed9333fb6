#!/usr/bin/env python3
"""Writes the kestovar-clone(1) manual page from the README's "Command-line cloner"
section, so that the page and the README say the same: each "###" heading becomes a
section, the fault-map format (kept under "Building by hand" in the README) becomes
FAULT MAPS, and the few Markdown forms the section uses become their roff equivalents.

Usage: man_page.py README.md OUTPUT.1
"""
import re
import sys

SECTION = "## Command-line cloner"
EXTRA_SECTIONS = {"### Fault maps": "FAULT MAPS"}


def roff_text(text):
    """Escapes roff's specials and turns `code` into bold, [text](#anchor) into its text."""
    text = text.replace("\\", "\\e")
    text = re.sub(r"\[([^\]]+)\]\(#([^)]+)\)", lambda m: m.group(1).upper() if m.group(2) == "fault-maps" else m.group(1), text)
    return re.sub(r"`([^`]+)`", lambda m: "\\fB" + m.group(1).replace("-", "\\-") + "\\fR", text)


def line_start(text):
    # A line starting with a dot or an apostrophe would be read as a request.
    return "\\&" + text if text[:1] in (".", "'") else text


def section_lines(readme):
    """The lines of the cloner's section and of the extra sections, each extra one
    introduced by its heading as a "###" section."""
    out, inside, extra = [], False, False
    for line in readme.splitlines():
        if line.startswith("## ") or line.startswith("### "):
            if line == SECTION:
                inside, extra = True, False
                continue
            if line in EXTRA_SECTIONS:
                inside, extra = True, True
                out.append("### " + EXTRA_SECTIONS[line])
                continue
            # The cloner's section runs to the next "##"; an extra one to any heading.
            if line.startswith("## ") or extra:
                inside = False
        if inside:
            out.append(line)
    return out


def convert(lines):
    out = ['.TH KESTOVAR\\-CLONE 1 "" "Kestovar" "User Commands"']
    i, n = 0, len(lines)
    paragraph = []

    def flush():
        if paragraph:
            out.append(".PP")
            out.extend(line_start(roff_text(p)) for p in paragraph)
            paragraph.clear()

    while i < n:
        line = lines[i]
        if line.startswith("### "):
            flush()
            out.append(".SH " + line[4:].upper())
            i += 1
            if line == "### NAME":
                # "name \- what it does", plain, as the whatis database reads it.
                while i < n and not lines[i].strip():
                    i += 1
                if i < n:
                    name, _, what = lines[i].replace("`", "").partition(" - ")
                    out.append(name.replace("-", "\\-") + " \\- " + roff_text(what))
                    i += 1
        elif not line.strip():
            flush()
            i += 1
        elif line.startswith("    "):
            flush()
            out.append(".PP")
            out.append(".RS 4")
            out.append(".nf")
            while i < n and (lines[i].startswith("    ") or not lines[i].strip()):
                if lines[i].strip() or (i + 1 < n and lines[i + 1].startswith("    ")):
                    out.append(line_start(lines[i][4:].replace("\\", "\\e").replace("-", "\\-")))
                i += 1
            out.append(".fi")
            out.append(".RE")
        elif line.startswith("|"):
            flush()
            rows = []
            while i < n and lines[i].startswith("|"):
                rows.append([c.strip() for c in lines[i].strip().strip("|").split("|")])
                i += 1
            for cells in rows[2:]:  # past the heading and the rule
                out.append(".TP")
                out.append(".B " + roff_text(cells[0]))
                out.append(line_start(roff_text(cells[1])))
        elif i + 1 < n and lines[i + 1].startswith(":   "):
            flush()
            out.append(".TP")
            out.append(line_start(roff_text(line)))
            out.append(line_start(roff_text(lines[i + 1][4:])))
            i += 2
            while i < n and lines[i].startswith("    ") and lines[i].strip():
                out.append(line_start(roff_text(lines[i].strip())))
                i += 1
        else:
            paragraph.append(line)
            i += 1
    flush()
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = section_lines(f.read())
    if not lines:
        sys.exit("no %r section in %s" % (SECTION, sys.argv[1]))
    page = convert(lines)
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write("\n".join(page) + "\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Builds a program's language tables from its readable texts file.

    texts_gen.py build SOURCE --tables DIR [--cpp FILE --symbol NAME]

writes DIR/<CODE>.txt for every language of SOURCE: UTF-16LE with a byte-order mark,
one "number<TAB>text<CR><LF>" line per message, in the order of SOURCE. With --cpp it
also writes a C++ file that builds the same bytes into the program as resource blobs,
for the simulated machine, where no executable resources exist. A table is rewritten
only when its bytes change, so the build does not redo what depends on it.

The file is refused, with the line that is wrong, when a language lacks a text, a code
is unknown, a text holds a character a table line cannot carry, or a translation does
not keep the placeholders and escapes of its English text.
"""
import argparse
import collections
import os
import re
import sys

# Resource number of each code's table.
RESOURCE_IDS = {
    "ENG": 21000, "CHT": 21001, "CHS": 21002, "JPN": 21003, "KOR": 21004, "FRA": 21005,
    "DEU": 21006, "ESN": 21007, "ITA": 21008, "PTG": 21009, "TRK": 21010, "PLK": 21011,
    "THA": 21012, "RUS": 21013, "NLD": 21014, "ARA": 21015, "DAN": 21016, "LVI": 21017,
    "ETI": 21018, "HUN": 21019, "CSY": 21020, "LTH": 21021, "HRV": 21022, "SRB": 21023,
    "SLV": 21024, "ROM": 21025, "SKY": 21026, "BGR": 21027, "UKR": 21028, "ELL": 21029,
}
# The loader carries a table's size in 16 bits.
MAX_TABLE_BYTES = 0xFFFF
# What the caller fills in and what the lookup turns into line breaks.
PLACEHOLDER = re.compile(r"%[-0]*[0-9]*[a-zA-Z%]|\\.")
FORBIDDEN = {"\t": "TAB", "\r": "CR", "\n": "LF", "\x1a": "SUB", "\x00": "NUL", "\ufeff": "BOM"}


class SourceError(Exception):
    pass


def parse(path):
    """Returns (languages, [(number, {code: text})]) in file order."""
    languages = None
    messages = []
    numbers = set()
    current = None
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.rstrip("\r\n").rstrip()
            where = f"{path}:{lineno}"
            if not line or line.startswith("#"):
                continue
            if languages is None:
                words = line.split()
                if words[0] != "languages" or len(words) < 2:
                    raise SourceError(f"{where}: expected 'languages' and the codes first")
                languages = words[1:]
                for code in languages:
                    if code not in RESOURCE_IDS:
                        raise SourceError(f"{where}: unknown language code {code}")
                if languages[0] != "ENG":
                    raise SourceError(f"{where}: ENG comes first; the others are checked against it")
                if len(set(languages)) != len(languages):
                    raise SourceError(f"{where}: a language is named twice")
                continue
            if re.fullmatch(r"-?[0-9]+", line):
                number = int(line)
                if number == 0 or not -2**31 <= number < 2**31:
                    raise SourceError(f"{where}: message number {number} cannot be looked up")
                if number in numbers:
                    raise SourceError(f"{where}: message {number} appears twice")
                numbers.add(number)
                current = (number, {}, where)
                messages.append(current)
                continue
            if current is None:
                raise SourceError(f"{where}: a text before the first message number")
            code, sep, text = line.partition(" ")
            if code not in languages or not sep:
                raise SourceError(f"{where}: expected a language code of the header, a space and the text")
            if code in current[1]:
                raise SourceError(f"{where}: {code} given twice for {current[0]}")
            if not text:
                raise SourceError(f"{where}: empty text (an empty entry would fall back to English anyway)")
            for ch, name in FORBIDDEN.items():
                if ch in text:
                    raise SourceError(f"{where}: a table line cannot hold {name}")
            current[1][code] = (text, where)
    if languages is None:
        raise SourceError(f"{path}: no 'languages' line")
    for number, texts, where in messages:
        missing = [c for c in languages if c not in texts]
        if missing:
            raise SourceError(f"{where}: message {number} lacks {' '.join(missing)}")
        english = collections.Counter(PLACEHOLDER.findall(texts["ENG"][0]))
        english_order = [p for p in PLACEHOLDER.findall(texts["ENG"][0]) if not p.startswith("\\")]
        for code in languages[1:]:
            text, line_where = texts[code]
            found = PLACEHOLDER.findall(text)
            if collections.Counter(found) != english:
                raise SourceError(f"{line_where}: {code} has {sorted(found)}, English has {sorted(english.elements())}")
            if [p for p in found if not p.startswith("\\")] != english_order:
                raise SourceError(f"{line_where}: {code} reorders the placeholders; callers fill them by position")
    return languages, [(n, {c: t for c, (t, _) in texts.items()}) for n, texts, _ in messages]


def table_bytes(messages, code):
    body = "".join(f"{number}\t{texts[code]}\r\n" for number, texts in messages)
    data = "\ufeff".encode("utf-16-le") + body.encode("utf-16-le")
    if len(data) > MAX_TABLE_BYTES:
        raise SourceError(f"the {code} table is {len(data)} bytes; a table must stay below 65536")
    return data


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def cpp_source(symbol, source_name, tables):
    out = [f"// Generated by tools/texts_gen.py from {source_name}; edit that file instead.",
           '#include "resources/texts/text_resources.h"', "", "#include <cstdint>", "", "namespace {"]
    for code, data in tables:
        out.append(f"// {code}")
        out.append(f"const std::uint8_t k{code}[{len(data)}] = {{")
        for i in range(0, len(data), 16):
            out.append("    " + ", ".join(f"0x{b:02x}" for b in data[i:i + 16]) + ",")
        out.append("};")
    out.append("const os::ResourceBlob kBlobs[] = {")
    for code, data in tables:
        out.append(f'    {{"BINRES", {RESOURCE_IDS[code]}, k{code}, sizeof k{code}}},')
    out.append("};")
    out.append("}  // namespace")
    out.append("")
    out.append(f"std::span<const os::ResourceBlob> {symbol}() {{ return kBlobs; }}")
    return ("\n".join(out) + "\n").encode("utf-8")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    build = sub.add_parser("build")
    build.add_argument("source")
    build.add_argument("--tables", required=True, help="folder for the UTF-16LE tables")
    build.add_argument("--cpp", help="C++ file with the tables as resource blobs")
    build.add_argument("--symbol", help="name of the function the C++ file defines")
    args = parser.parse_args(argv)
    if args.cpp and not args.symbol:
        parser.error("--cpp needs --symbol")
    try:
        languages, messages = parse(args.source)
        tables = [(code, table_bytes(messages, code)) for code in languages]
    except SourceError as e:
        print(f"texts_gen: {e}", file=sys.stderr)
        return 1
    os.makedirs(args.tables, exist_ok=True)
    for code, data in tables:
        write_if_changed(os.path.join(args.tables, f"{code}.txt"), data)
    if args.cpp:
        write_if_changed(args.cpp, cpp_source(args.symbol, os.path.basename(args.source), tables))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Checks a door directory (examples/ by default) the way the door will read it:
drop files, MERVANO.CNF, the menu pages and the listing files. Prints each
fault and exits 1 when there is any.

Run: python3 tools/examples/check_examples.py [directory]
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_DIR = os.path.normpath(os.path.join(HERE, "..", "..", "examples"))

SGR = re.compile(rb"\x1b\[[0-9;]*m")
ENTRY = re.compile(r"(?:^|\s)(\d{1,3})  ([A-Za-z](?:.*?\S)?)(?=\s{2,}|$)")
COLOUR_MARKERS = set("YWRCPGB")
MENU_ROWS = 19          # rows 20 to 22 take the door's own lines, 23 to 25 the status bar
PAUSE_LINES = 16

faults = []


def fault(where, text):
    faults.append(f"{where}: {text}")


def read(directory, name):
    path = os.path.join(directory, name)
    if not os.path.isfile(path):
        fault(name, "missing")
        return None
    with open(path, "rb") as f:
        return f.read()


def split_crlf(name, data):
    """Lines of a DOS text file; every line must end in CR LF."""
    data = data.split(b"\x1a")[0]
    if data and not data.endswith(b"\r\n"):
        fault(name, "last line does not end in CR LF")
    body = data[:-2] if data.endswith(b"\r\n") else data
    lines = body.split(b"\r\n") if data else []
    for number, line in enumerate(lines, 1):
        if b"\r" in line or b"\n" in line:
            fault(f"{name} line {number}", "bare CR or LF")
    return lines


def check_drop_files(directory):
    for name, count in (("DOOR.SYS", 6), (os.path.join("dropfiles", "DOOR.SYS"), 6),
                        (os.path.join("dropfiles", "DORINFO.DEF"), 13)):
        data = read(directory, name)
        if data is None:
            continue
        lines = split_crlf(name, data)
        if len(lines) != count:
            fault(name, f"{len(lines)} lines, a group is {count}")
            continue
        if count == 6:
            name_line, port, speed, limit = lines[0], lines[1], lines[2], lines[3]
            if not 0 < len(name_line) <= 30:
                fault(name, "caller name empty or over 30 characters")
            for label, text, top in (("port", port, 4), ("speed", speed, 65535),
                                     ("time limit", limit, 32767)):
                if not (text.isdigit() and len(text) <= 5 and int(text) <= top):
                    fault(name, f"{label} line {text!r} is not a plain number up to {top}")
        else:
            if not re.fullmatch(rb"COM[1-4]", lines[3]):
                fault(name, f"port line {lines[3]!r} is not COM1 to COM4")
            if not re.fullmatch(rb"\d{1,5} .*", lines[4]):
                fault(name, f"speed line {lines[4]!r} is not speed, blank, settings")
            if not re.fullmatch(rb"-?\d+", lines[10]):
                fault(name, "security level is not a number")
            if not lines[11].isdigit():
                fault(name, "minutes line is not a number")


def check_config(directory):
    data = read(directory, "MERVANO.CNF")
    if data is None:
        return 0, 0, []
    lines = [line.decode("latin-1") for line in split_crlf("MERVANO.CNF", data)]
    if len(lines) < 2 or not all(re.fullmatch(r"\d{1,3}", x) for x in lines[:2]):
        fault("MERVANO.CNF", "lines 1 and 2 must be numbers of at most 3 digits")
        return 0, 0, []
    count, pages, names = int(lines[0]), int(lines[1]), lines[2:]
    if count != len(names):
        fault("MERVANO.CNF", f"says {count} listings, names {len(names)}")
    if not 1 <= pages <= 99:
        fault("MERVANO.CNF", f"{pages} menu pages")
    if len(names) > 255:
        fault("MERVANO.CNF", "more than 255 names")
    for number, name in enumerate(names, 1):
        if not re.fullmatch(r"[!-~]{1,14}", name):
            fault(f"MERVANO.CNF listing {number}", f"name {name!r}: 1 to 14 characters, no blanks")
    for name in set(names):
        if names.count(name) > 1:
            fault("MERVANO.CNF", f"{name} named twice")
    return count, pages, names


def check_listings(directory, names):
    """Every listing file; returns each listing's heading (its first Y line)."""
    headings = {}
    wanted = {}
    for name in names:
        wanted.setdefault("MERVANO." + name[0] * 3, set()).add(name)
    present = {n for n in os.listdir(directory) if n.startswith("MERVANO.") and n != "MERVANO.CNF"}
    for stray in sorted(present - set(wanted)):
        fault(stray, "no listing of MERVANO.CNF lives in this file")
    interleaved = False
    for file_name, keys in sorted(wanted.items()):
        data = read(directory, file_name)
        if data is None:
            continue
        counted = {}
        ended = set()
        last_key = None
        seen = set()
        for number, raw in enumerate(split_crlf(file_name, data), 1):
            where = f"{file_name} line {number}"
            line = raw.decode("latin-1")
            if len(line) > 79:
                fault(where, f"{len(line)} characters, the door reads 79")
            if line != line.rstrip():
                fault(where, "trailing blanks")
            key = line[:15].rstrip()
            if len(line) < 16 or line[:15] != key.ljust(15) or " " in key:
                fault(where, "key must fill columns 1-15, padded with blanks, marker in 16")
                continue
            if key not in keys:
                fault(where, f"key {key!r} is no listing of this file")
                continue
            if key in ended:
                fault(where, f"{key} line after its '!' is never shown")
            if key != last_key and key in seen:
                interleaved = True
            seen.add(key)
            last_key = key
            marker, text = line[15], line[16:]
            if marker == "!":
                ended.add(key)
                continue
            counted[key] = counted.get(key, 0) + 1
            if marker in COLOUR_MARKERS and key not in headings:
                if marker != "Y" or counted[key] != 1:
                    fault(where, f"{key} should open with its name in yellow")
                headings[key] = text
            if marker not in COLOUR_MARKERS | set("-* "):
                fault(where, f"marker {marker!r} (white text) is probably a slip")
        for key in sorted(keys):
            if key not in seen:
                fault(file_name, f"{key} has no lines")
            elif key not in ended:
                fault(file_name, f"{key} has no '!' line")
        for key, lines in counted.items():
            counted_all[key] = lines
    if not interleaved:
        fault("listing files", "no file shows lines of two listings interleaved")
    if not any(n > PAUSE_LINES for n in counted_all.values()):
        fault("listing files", f"no listing runs past {PAUSE_LINES} lines to show the pause")
    return headings


counted_all = {}


def menu_entries(name, lines):
    entries = []
    for line in lines:
        for match in ENTRY.finditer(line):
            entries.append((int(match.group(1)), match.group(2)))
    return entries


def check_menus(directory, pages, names, headings):
    shown = {}
    for page in range(1, pages + 1):
        per_kind = {}
        for ext in ("ANS", "ASC"):
            name = f"MENU{page}.{ext}"
            data = read(directory, name)
            if data is None:
                continue
            if ext == "ANS":
                if not data.rstrip(b"\x1a").endswith(b"\x1b[0m"):
                    fault(name, "does not end with ESC[0m")
                if data.count(b"\x1a") > 1 or (b"\x1a" in data and not data.endswith(b"\x1a")):
                    fault(name, "a Ctrl-Z before the end hides the rest")
                body = data.split(b"\x1a")[0]
                if re.search(rb"\x1b(?!\[[0-9;]*m)", body):
                    fault(name, "escape sequence other than a colour (SGR)")
                plain = SGR.sub(b"", body)
                if plain.endswith(b"\r\n"):
                    plain = plain[:-2]
                rows = plain.split(b"\r\n")
                if re.search(rb"\r(?!\n)|(?<!\r)\n", plain):
                    fault(name, "bare CR or LF")
                text = [r.decode("cp437") for r in rows]
                for number, row in enumerate(rows, 1):
                    if len(row) >= 80:
                        fault(f"{name} row {number}", f"{len(row)} columns, a terminal would wrap")
                    if any(b < 0x20 and b != 0x1b for b in row):
                        fault(f"{name} row {number}", "control byte")
            else:
                if any(b > 0x7E or (b < 0x20 and b not in (0x0D, 0x0A)) for b in data):
                    fault(name, "not plain ASCII")
                rows = split_crlf(name, data)
                text = [r.decode("ascii", "replace") for r in rows]
                for number, row in enumerate(rows, 1):
                    if len(row) > 80:
                        fault(f"{name} row {number}", f"{len(row)} characters, the door reads 80")
            if len(rows) > MENU_ROWS:
                fault(name, f"{len(rows)} rows, at most {MENU_ROWS} fit above the prompt")
            if not any("Mervano Registry" in row for row in text):
                fault(name, "no 'Mervano Registry' on the page")
            entries = menu_entries(name, text)
            per_kind[ext] = entries
            for number, label in entries:
                if not 1 <= number <= len(names):
                    fault(name, f"entry {number} is no listing of MERVANO.CNF")
                    continue
                key = names[number - 1]
                if key in headings and headings[key].upper() != label.upper():
                    fault(name, f"entry {number} {label!r}, listing {key} is {headings[key]!r}")
        if len(per_kind) == 2 and per_kind["ANS"] != per_kind["ASC"]:
            fault(f"MENU{page}", "the ANSI and plain pages offer different entries")
        for number, _ in per_kind.get("ASC", per_kind.get("ANS", [])):
            shown.setdefault(number, []).append(page)
    for number in range(1, len(names) + 1):
        if number not in shown:
            fault("menus", f"listing {number} ({names[number - 1]}) is on no menu page")
        elif len(shown[number]) > 1:
            fault("menus", f"listing {number} is on pages {shown[number]}")
    extra = os.path.join(directory, f"MENU{pages + 1}.ANS")
    if os.path.exists(extra):
        fault("menus", f"{os.path.basename(extra)} lies beyond the {pages} pages of MERVANO.CNF")


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_DIR
    check_drop_files(directory)
    _, pages, names = check_config(directory)
    headings = check_listings(directory, names)
    check_menus(directory, pages, names, headings)
    for line in faults:
        print(line)
    long_ones = [k for k, n in counted_all.items() if n > PAUSE_LINES]
    print(f"{len(names)} listings on {pages} pages; pausing: {', '.join(long_ones) or 'none'}; "
          f"{len(faults)} fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

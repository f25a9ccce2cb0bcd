#!/usr/bin/python3
"""Checks that a manual page describes exactly the options the program's --help lists.

Usage: man-options.py PROGRAM PAGE

An option line of the usage reads "  --NAME VALUE  description" (VALUE one space after the
name, where the option takes one); an option of the page is the tag line after a .TP in its
OPTIONS section (".BI \\-\\-rate " 44100" \\fR|\\fP48000" reads "--rate 44100|48000"). Every
option with its VALUE must be in both, and nothing more. Prints what differs; status 1 then.
"""
import re
import shlex
import subprocess
import sys

USAGE_LINE = re.compile(r"^ +(--[a-z][a-z0-9-]*)(?: ([A-Za-z0-9][^ ]*))?(?:  |$)")


def usage_options(program):
    text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    options = {}
    for line in text.splitlines():
        match = USAGE_LINE.match(line)
        if match:
            options[match.group(1)] = match.group(2) or ""
    return options


def troff_text(line):
    """The text a font macro line (.B, .BI, .BR, ...) shows, fonts left out."""
    macro, _, rest = line.partition(" ")
    words = shlex.split(rest.replace("\\", "\\\\"), posix=True)
    # .B and .I show their words with spaces between; the alternating ones (.BI, .BR, ...) without.
    joined = " ".join(words) if macro in (".B", ".I") else "".join(words)
    joined = re.sub(r"\\f[RBIP]", "", joined)
    return joined.replace("\\-", "-").replace("\\(dq", '"')


def page_options(page):
    options = {}
    in_options = False
    lines = open(page, encoding="utf-8").read().splitlines()
    for i, line in enumerate(lines):
        if line.startswith(".SH"):
            in_options = line.strip() == ".SH OPTIONS"
            continue
        if in_options and line.startswith(".TP") and i + 1 < len(lines):
            tag = troff_text(lines[i + 1])
            name, _, value = tag.partition(" ")
            if name.startswith("--"):
                options[name] = value.strip()
    return options


def main():
    program, page = sys.argv[1], sys.argv[2]
    usage = usage_options(program)
    described = page_options(page)
    failures = []
    for name, value in usage.items():
        if name not in described:
            failures.append(f"{page}: {name} of --help is missing")
        elif described[name] != value:
            failures.append(f"{page}: {name} takes \"{value}\" in --help, \"{described[name]}\" on the page")
    for name in described:
        if name not in usage:
            failures.append(f"{page}: {name} is not an option of {program} --help")
    if not usage:
        failures.append(f"{program} --help lists no option")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Every file of the project under a licence, said the same way in three places.

REUSE.toml annotates the source tree for the REUSE tools, and debian/copyright for Debian: both
must name the same files, holders and licences in the same order. The copyright file the
package installs must carry each licence's text exactly as LICENSES/ holds it. And Debian's
`reuse lint` must pass on the project's files. Debian 12's reuse (1.1) reads its annotations
from .reuse/dep5, Debian's format, not yet from REUSE.toml, so it is run on a scratch copy of
the files with debian/copyright as that file, once the two are shown to agree.

Usage: licence_check.py SOURCE_DIR INSTALLED_COPYRIGHT
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import tomllib

HOLDER = "SPDX-FileCopyrightText"
LICENCE = "SPDX-License-Identifier"


def paragraphs(text):
    """The paragraphs of a file in Debian's format, each a dict of field to value."""
    found = []
    for block in re.split(r"\n\s*\n", text.strip("\n")):
        fields, name = {}, None
        for line in block.split("\n"):
            if line.startswith((" ", "\t")) and name:
                fields[name] += "\n" + line[1:]
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        found.append(fields)
    return found


def licence_text(value):
    """A License field's text after its first line, as the file it came from held it."""
    lines = value.split("\n")[1:]
    return "".join(("" if line == "." else line) + "\n" for line in lines)


def main(source, installed):
    failures = []
    with open(os.path.join(source, "REUSE.toml"), "rb") as f:
        reuse = tomllib.load(f)
    annotated = []
    for a in reuse.get("annotations", []):
        paths = a["path"] if isinstance(a["path"], list) else [a["path"]]
        # A lone '*' stops at a '/' in REUSE.toml but not in Debian's format: only '**' means
        # the same in both.
        for p in paths:
            if re.search(r"(?<!\*)\*(?!\*)", p):
                failures.append(f"REUSE.toml: {p}: write ** (a lone * differs from Debian's)")
        annotated.append((" ".join(p.replace("**", "*") for p in paths), a[HOLDER], a[LICENCE]))

    with open(os.path.join(source, "debian", "copyright"), encoding="utf-8") as f:
        debian = paragraphs(f.read())
    if not debian or not debian[0].get("Format", "").startswith("https://www.debian.org/doc/packaging-manuals/copyright-format/1.0"):
        failures.append("debian/copyright does not open with Debian's Format line")
    stanzas = [(" ".join(p["Files"].split()), p["Copyright"], p["License"]) for p in debian if "Files" in p]
    if stanzas != annotated:
        failures.append("REUSE.toml and debian/copyright do not say the same:\n  " +
                        "\n  ".join(map(str, annotated)) + "\nagainst\n  " + "\n  ".join(map(str, stanzas)))

    licences = sorted({s[2] for s in stanzas})
    kept = sorted(n[:-4] for n in os.listdir(os.path.join(source, "LICENSES")) if n.endswith(".txt"))
    if licences != kept:
        failures.append(f"the licences named, {licences}, are not those in LICENSES/, {kept}")

    # Each licence's text is a paragraph of its own (Debian Policy 12.5: these are not among
    # Debian's common licences), in debian/copyright and in the copy installed.
    for where in (os.path.join(source, "debian", "copyright"), installed):
        with open(where, encoding="utf-8") as f:
            texts = {p["License"].split("\n")[0]: licence_text(p["License"]) for p in paragraphs(f.read())
                     if "License" in p and "Files" not in p}
        for name in licences:
            with open(os.path.join(source, "LICENSES", name + ".txt"), encoding="utf-8") as f:
                # Debian's format has no way to write a line of blanks: it is an empty line there;
                # and it holds no tabs, so a tab is the spaces up to the next stop of eight.
                want = re.sub(r"(?m)^[ \t]+$", "", f.read()).expandtabs(8)
            if texts.get(name) != want:
                failures.append(f"{where}: the text of {name} is not LICENSES/{name}.txt")

    with tempfile.TemporaryDirectory(prefix="tumblewick-reuse-") as scratch:
        try:
            listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                                    check=True, capture_output=True).stdout.decode().split("\0")
        except (OSError, subprocess.CalledProcessError):
            print("not a git checkout: the project's files cannot be told from the rest; skipped")
            return 77
        for name in filter(None, listed):
            if os.path.isfile(os.path.join(source, name)):
                os.makedirs(os.path.dirname(os.path.join(scratch, name)), exist_ok=True)
                shutil.copy(os.path.join(source, name), os.path.join(scratch, name))
        os.makedirs(os.path.join(scratch, ".reuse"))
        shutil.copy(os.path.join(source, "debian", "copyright"), os.path.join(scratch, ".reuse", "dep5"))
        lint = subprocess.run(["reuse", "--root", scratch, "lint"], capture_output=True, text=True)
        if lint.returncode != 0:
            failures.append("reuse lint fails:\n" + lint.stdout + lint.stderr)
        # The bill of materials names each file's holders as annotated, and nothing a program
        # prints (its --version's line) as a copyright of the file it is written in.
        spdx = subprocess.run(["reuse", "--root", scratch, "spdx"], capture_output=True, text=True)
        holders = {h for _, h, _ in annotated}
        # (The copyright file gives the licences' texts, the MIT one with its own blank line.)
        for block in spdx.stdout.split("\nFileName: ")[1:]:
            name = block.split("\n", 1)[0]
            if name == "./debian/copyright":
                continue
            for text in re.findall(r"FileCopyrightText: <text>(.*?)</text>", block, re.S):
                for line in text.split("\n"):
                    if line not in holders:
                        failures.append(f"reuse spdx reads a copyright line in {name} that is no holder's: {line}")

    for failure in failures:
        print(failure)
    if not failures:
        print(f"licence check passed: {len(annotated)} annotations, {len(licences)} licences, reuse lint clean")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))

#!/usr/bin/python3
"""Checks README.md and docs/*.md against the repository and the built tools.

    check_docs.py --root SOURCE_DIR --bin DIR [--bin DIR]... CHECK...

CHECK is one or more of:
  links     every relative link, and every repository path named in backticks,
            exists (a link's #anchor too, as a heading of the page it points at)
  options   every --option named is one of the --help of the program it is
            given to: zivirozo, zivirozo-fleet or zivirozo-mklog
  examples  every ```console block is run: each "$ " line (with the "> "
            lines after it, as a shell's prompts show a command of several
            lines) from the repository root, with the --bin folders first on
            PATH and standard input empty; its standard output is compared
            exactly with the lines under it, and it must exit with 0
  doctests  every ```python block holding ">>>" is a doctest, run from the
            repository root (the build's package on PYTHONPATH)
  fields    the JSON fields table of docs/tool.md holds exactly the fields
            `zivirozo --format json` writes, and its summary table those of
            `--summary --format json`

Each failure is one line (or a diff) naming the file and the line; the exit
code is 1 when any check failed.
"""

import argparse
import difflib
import doctest
import json
import os
import re
import subprocess
import sys
from pathlib import Path

EXAMPLE_TIMEOUT = 120
SAMPLE = "examples/system-sample.evtx"

# Options of other programs that the docs name in passing, with the program,
# so that they are not taken for the tool's.
OTHER_PROGRAMS_OPTIONS = {
    "--tls-ca-file": "dask",
    "--tls-cert": "dask",
    "--tls-key": "dask",
    "--nthreads": "dask worker",
    "--nworkers": "dask worker",
    "--liftoff-only": "V8 (Chromium)",
    "--no-wasm-compilation-hints": "V8 (Chromium)",
    "--engine": "bench/web_speed.mjs, bench/web_threads.mjs",
    "--base": "bench/core_speed.py",
    "--log": "bench/core_speed.py",
    "--benchmark_filter": "Google Benchmark",
    "--coverage": "scripts/fuzz.sh",
}

# A misspelt option, shown with the hint the tool gives for it.
MISSPELT_ON_PURPOSE = {"--adpater"}

# Commands whose options are checked, by the last part of their name.
PROGRAMS = {
    "zivirozo": "zivirozo",
    "zivirozo.exe": "zivirozo",
    "run.sh": "zivirozo",
    "zivirozo-fleet": "zivirozo-fleet",
    "zivirozo-mklog": "zivirozo-mklog",
}

failures = []


def fail(path, line, message):
    failures.append(f"{path}:{line}: {message}")


class Doc:
    """A Markdown page: its prose lines and its fenced blocks."""

    def __init__(self, root, path):
        self.path = path
        self.name = str(path.relative_to(root))
        self.lines = path.read_text(encoding="utf-8").split("\n")
        self.blocks = []  # (info, first line number of the content, lines)
        self.prose = []  # (line number, text)
        block = None
        for number, line in enumerate(self.lines, 1):
            fence = re.match(r"^(```+)\s*(\S*)", line)
            if block is None and fence:
                block = (fence.group(2), number + 1, [], fence.group(1))
            elif block is not None and line.startswith(block[3]) and not line.strip("`"):
                self.blocks.append(block[:3])
                block = None
            elif block is not None:
                block[2].append(line)
            else:
                self.prose.append((number, line))
        if block is not None:
            fail(self.name, block[1] - 1, "a fenced block that is never closed")

    def paragraphs(self):
        """The prose in paragraphs: lists of (line number, text)."""
        paragraph = []
        for number, line in self.prose:
            if line.strip():
                paragraph.append((number, line))
            elif paragraph:
                yield paragraph
                paragraph = []
        if paragraph:
            yield paragraph

    def code_spans(self):
        """(line number, span, paragraph text) of every `code span` in prose."""
        for paragraph in self.paragraphs():
            text = "\n".join(line for _, line in paragraph)
            starts = [0]
            for _, line in paragraph:
                starts.append(starts[-1] + len(line) + 1)
            for match in re.finditer(r"(?<!`)`([^`]+)`(?!`)", text):
                at = match.start()
                number = paragraph[max(i for i, s in enumerate(starts[:-1]) if s <= at)][0]
                yield number, match.group(1).replace("\n", " "), text


def slug(heading):
    """The anchor of a heading, as the repository's web view makes it."""
    text = re.sub(r"[`*_]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(doc):
    return {slug(line.lstrip("#")) for _, line in doc.prose if re.match(r"^#{1,6} ", line)}


# ---------------------------------------------------------------- links ---

TOP_LEVEL = None


def repository_path(span):
    """The repository path a code span names, or None when it names none."""
    text = span.strip().rstrip(":,.")
    if not text or re.search(r"[\s*?<>$={}|\\'\"]", text) or "://" in text:
        return None
    if text.startswith(("/", "~", "-", "build/")) or ".." in text.split("/"):
        return None
    parts = [part for part in text.split("/") if part]
    if not parts or any(re.fullmatch(r"[A-Z][A-Z_]*", part) for part in parts):
        return None  # a placeholder (TARGET, PREFIX)
    if parts[0] not in TOP_LEVEL:
        return None
    if len(parts) == 1 and not text.endswith("/") and parts[0] not in TOP_LEVEL_FILES:
        return None  # a bare word that is also a folder's name
    return text


def check_links(root, docs):
    by_name = {doc.name: doc for doc in docs}
    for doc in docs:
        for number, line in doc.prose:
            for match in re.finditer(r"!?\[[^\]]*\]\(([^)\s]+)\)", line):
                target = match.group(1)
                if re.match(r"^[a-z]+:", target):
                    continue
                file_part, _, anchor = target.partition("#")
                resolved = (doc.path.parent / file_part).resolve() if file_part else doc.path
                if not resolved.exists():
                    fail(doc.name, number, f"link to {target}: no such file")
                    continue
                if anchor and resolved.suffix == ".md":
                    linked = by_name.get(str(resolved.relative_to(root))) or Doc(root, resolved)
                    if anchor not in anchors(linked):
                        fail(doc.name, number, f"link to {target}: no heading #{anchor} there")
        for number, span, _ in doc.code_spans():
            path = repository_path(span)
            if path and not (root / path).exists():
                fail(doc.name, number, f"`{span}` names {path}, which is not in the repository")
        for info, first, lines in doc.blocks:
            if info not in ("sh", "console"):
                continue
            for offset, line in enumerate(lines):
                command = line[2:] if info == "console" and line.startswith("$ ") else line
                if info == "console" and not line.startswith("$ "):
                    continue
                for word in re.findall(r"(?:^|[\s;&|(])((?:scripts|bench|tests|tools|examples)/[\w./-]+)", command):
                    if not (root / word).exists():
                        fail(doc.name, first + offset, f"{word}: no such file in the repository")


# -------------------------------------------------------------- options ---


def help_options(bin_dirs, program):
    """The options a program's --help lists."""
    env = run_environment(bin_dirs)
    result = subprocess.run([program, "--help"], capture_output=True, text=True, env=env,
                            stdin=subprocess.DEVNULL, timeout=60)
    if result.returncode != 0:
        raise SystemExit(f"check_docs: {program} --help failed: {result.stderr}")
    names = set()
    for line in result.stdout.splitlines():
        # "  -q, --quiet   no counts", "  -f,--format TEXT", "  --alias SOURCE=FAMILY"
        if re.match(r"^\s+-", line):
            names.update(re.findall(r"(?<![\w-])(--?[A-Za-z][\w-]*)", line.strip().split("  ")[0]))
    if len(names) < 5:
        raise SystemExit(f"check_docs: too few options read from {program} --help: {names}")
    return names


def segments(command):
    """The simple commands of a shell line, each as its words."""
    for part in re.split(r"\|\||&&|[|;]", command):
        words = part.split()
        while words and (re.match(r"^\w+=", words[0]) or words[0] in ("sudo", "exec", "$", "(")):
            words.pop(0)
        if words and words[0] == "taskset":
            words = words[3:]
        if words:
            yield words


def option_words(words):
    for word in words:
        word = word.strip("'\"()")
        match = re.match(r"^(--[a-z][\w-]*|-[A-Za-z])(=.*)?$", word)
        if match:
            yield match.group(1)


def check_options(docs, known):
    def check(doc, number, program, option):
        if option not in known[program] and option not in MISSPELT_ON_PURPOSE:
            fail(doc.name, number, f"{option}: no such option in {program} --help")

    for doc in docs:
        for info, first, lines in doc.blocks:
            if info not in ("sh", "console", ""):
                continue
            for offset, line in enumerate(lines):
                if info == "console" and not line.startswith("$ "):
                    continue
                for words in segments(line.split(" #")[0]):
                    program = PROGRAMS.get(os.path.basename(words[0]))
                    if program:
                        for option in option_words(words[1:]):
                            check(doc, first + offset, program, option)
        for number, span, paragraph in doc.code_spans():
            words = span.split()
            program = PROGRAMS.get(os.path.basename(words[0]))
            if program:
                for segment in segments(span):
                    program = PROGRAMS.get(os.path.basename(segment[0]))
                    if program:
                        for option in option_words(segment[1:]):
                            check(doc, number, program, option)
                continue
            # "--adapter", "--since TIME", "-q"; not "-fork" nor "-DOPTION=ON".
            match = re.match(r"^(--[A-Za-z][\w-]*|-[A-Za-z](?![\w-]))", span)
            if not match:
                continue
            option = match.group(1)
            if option in OTHER_PROGRAMS_OPTIONS or option in MISSPELT_ON_PURPOSE:
                continue
            scope = set(known["zivirozo"])
            if doc.name == "docs/cluster.md" or "zivirozo-fleet" in paragraph:
                scope |= known["zivirozo-fleet"]
            if "zivirozo-mklog" in paragraph:
                scope |= known["zivirozo-mklog"]
            if option not in scope:
                fail(doc.name, number, f"`{span}`: {option} is an option of none of the programs "
                                       "this paragraph is about")


# ------------------------------------------------------------- examples ---


def run_environment(bin_dirs):
    env = dict(os.environ)
    env["PATH"] = os.pathsep.join([*bin_dirs, env.get("PATH", "/usr/bin:/bin")])
    env["LC_ALL"] = "C.UTF-8"
    env["TZ"] = "UTC"
    env.pop("COLUMNS", None)
    return env


def console_examples(doc):
    """(line number, command, expected output lines) of each console block."""
    for info, first, lines in doc.blocks:
        if info != "console":
            continue
        current = None
        for offset, line in enumerate(lines):
            if current is not None and not current[2] and current[1].endswith("\\"):
                current = (current[0], current[1] + "\n" + line, current[2])
            elif current is not None and not current[2] and line.startswith("> "):
                current = (current[0], current[1] + "\n" + line[2:], current[2])
            elif line.startswith("$ "):
                if current:
                    yield current
                current = (first + offset, line[2:], [])
            elif current is None:
                fail(doc.name, first + offset, "a console block must start with a \"$ \" line")
                break
            else:
                current[2].append(line)
        if current:
            yield current


def check_examples(root, docs, bin_dirs):
    env = run_environment(bin_dirs)
    count = 0
    for doc in docs:
        for number, command, expected in console_examples(doc):
            count += 1
            try:
                result = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=root, env=env,
                                        stdin=subprocess.DEVNULL, capture_output=True,
                                        timeout=EXAMPLE_TIMEOUT)
            except subprocess.TimeoutExpired:
                fail(doc.name, number, f"`{command}` took more than {EXAMPLE_TIMEOUT} s")
                continue
            actual = result.stdout.decode("utf-8", "replace").split("\n")
            if actual and actual[-1] == "":
                actual.pop()
            if result.returncode != 0:
                fail(doc.name, number, f"`{command}` exited with {result.returncode}: "
                                       f"{result.stderr.decode('utf-8', 'replace').strip()}")
            elif actual != expected:
                diff = "\n".join(difflib.unified_diff(expected, actual, f"{doc.name}:{number}",
                                                      "what it prints now", lineterm=""))
                fail(doc.name, number, f"the output of `{command}` is not the one shown:\n{diff}")
    if count == 0:
        fail("docs", 0, "no console example found: the examples check checked nothing")


# ------------------------------------------------------------- doctests ---


def check_doctests(root, docs):
    parser = doctest.DocTestParser()
    flags = doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE
    count = 0
    previous = os.getcwd()
    os.chdir(root)
    try:
        for doc in docs:
            for info, first, lines in doc.blocks:
                if info != "python" or not any(line.startswith(">>>") for line in lines):
                    continue
                count += 1
                test = parser.get_doctest("\n".join(lines) + "\n", {}, f"{doc.name}:{first}",
                                          doc.name, first - 1)
                report = []
                runner = doctest.DocTestRunner(optionflags=flags, verbose=False)
                runner.run(test, out=report.append)
                if runner.failures:
                    fail(doc.name, first, "the doctest fails:\n" + "".join(report))
    finally:
        os.chdir(previous)
    if count == 0:
        fail("docs", 0, "no Python example found: the doctests check checked nothing")


# --------------------------------------------------------------- fields ---


def table_after(doc, heading):
    """(line number, first cell) of the rows of the first table after a heading."""
    rows, on = [], False
    for number, line in doc.prose:
        if re.match(r"^#{1,6} ", line):
            on = line.lstrip("#").strip().lower() == heading.lower()
            seen_table = False
            continue
        if on and line.startswith("|"):
            seen_table = True
            cell = line.split("|")[1]
            if not re.fullmatch(r"\s*:?-+:?\s*", cell):
                rows.append((number, cell))
        elif on and seen_table:
            break
    return rows


def documented_fields(doc, heading):
    fields = {}
    rows = table_after(doc, heading)
    if not rows:
        fail(doc.name, 0, f"no table under a heading \"{heading}\"")
    for number, cell in rows[1:]:  # the first row is the header
        for name in re.findall(r"`([a-z_]+)`", cell):
            fields[name] = number
    return fields


def written_fields(root, bin_dirs, *arguments):
    env = run_environment(bin_dirs)
    result = subprocess.run(["zivirozo", "-q", "--format", "json", *arguments], capture_output=True,
                            text=True, env=env, cwd=root, stdin=subprocess.DEVNULL, timeout=60)
    keys = set()
    for line in result.stdout.splitlines():
        keys |= set(json.loads(line))
    if result.returncode != 0 or not keys:
        raise SystemExit(f"check_docs: zivirozo {' '.join(arguments)}: exit {result.returncode}, "
                         f"{result.stderr}")
    return keys


def check_fields(root, docs, bin_dirs):
    doc = next(doc for doc in docs if doc.name == "docs/tool.md")
    # Every field the tool writes: decoded records and others, a record taken
    # under an alias (decoded_as), and hex given with --data.
    events = written_fields(root, bin_dirs, "--all", "--alias", "disk=halvoren", SAMPLE)
    summary = written_fields(root, bin_dirs, "--summary", SAMPLE)
    for heading, written in (("JSON fields", events), ("Summary fields", summary)):
        documented = documented_fields(doc, heading)
        for name in sorted(set(documented) - written):
            fail(doc.name, documented[name], f"`{name}` is in the table \"{heading}\" but "
                                             "zivirozo --format json writes no such field")
        table = min(documented.values(), default=0)
        for name in sorted(written - set(documented)):
            fail(doc.name, table, f"zivirozo --format json writes `{name}`, which the table "
                                  f"\"{heading}\" does not describe")


def main():
    global TOP_LEVEL, TOP_LEVEL_FILES
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", required=True, type=Path)
    parser.add_argument("--bin", action="append", default=[],
                        help="a folder of built programs, put first on PATH (repeatable)")
    parser.add_argument("checks", nargs="+",
                        choices=["links", "options", "examples", "doctests", "fields"])
    arguments = parser.parse_args()
    root = arguments.root.resolve()
    bin_dirs = [str(Path(folder).resolve()) for folder in arguments.bin]
    TOP_LEVEL = {entry.name for entry in root.iterdir() if entry.name not in ("build", ".git")}
    TOP_LEVEL_FILES = {entry.name for entry in root.iterdir() if entry.is_file()}
    docs = [Doc(root, root / "README.md")] + [Doc(root, path)
                                              for path in sorted((root / "docs").glob("*.md"))]
    if "links" in arguments.checks:
        check_links(root, docs)
    if "options" in arguments.checks:
        known = {program: help_options(bin_dirs, program) for program in set(PROGRAMS.values())}
        check_options(docs, known)
    if "examples" in arguments.checks:
        check_examples(root, docs, bin_dirs)
    if "doctests" in arguments.checks:
        check_doctests(root, docs)
    if "fields" in arguments.checks:
        check_fields(root, docs, bin_dirs)
    for failure in failures:
        print(failure, file=sys.stderr)
    checked = ", ".join(arguments.checks)
    if failures:
        print(f"check_docs: {len(failures)} problems ({checked}) in {len(docs)} pages",
              file=sys.stderr)
        return 1
    print(f"check_docs: {checked}: {len(docs)} pages, no problem")
    return 0


TOP_LEVEL_FILES = None

if __name__ == "__main__":
    sys.exit(main())

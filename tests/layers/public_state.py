#!/usr/bin/python3
"""No public header shows the state of a class's implementation.

Doxygen reads the public headers as it reads them for the API reference, with
the private members too, and writes what it found as XML. Every member that
is not public must then be a pointer to an implementation the headers do not
define (std::unique_ptr<Impl>, Impl declared in the class and defined in a
source file), or one of the few members of a value named below; and no member
at all, public or not, is a lock, a thread or a queue.

    public_state.py DOXYGEN INCLUDE_DIR WORK_DIR
"""

import re
import subprocess
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

# The classes whose few members are the value itself, each with why. A member
# named here that is gone fails the check, so that the list stays what the
# headers hold.
VALUES = {
    # An exception's problem: what it says, copied as exceptions are.
    "zivirozo::logs::Error": {"problem_"},
    "zivirozo::logs::OptionError": {"option_", "reason_"},
    # The decode beside the record's fields, read through decoded().
    "zivirozo::logs::Event": {"decoded_"},
    # A view of the caller's bytes, as a span is.
    "zivirozo::logs::MemorySource": {"bytes_", "error_"},
    # A position in a log: the log it reads.
    "zivirozo::logs::Log::iterator": {"log_"},
    # The text collected, which text() gives.
    "zivirozo::logs::StringSink": {"text_"},
    # The sink its subclasses hand on to.
    "zivirozo::logs::ForwardingSink": {"sink_"},
}

# Types that belong to an implementation, never to a public class's layout.
IMPLEMENTATION_TYPES = re.compile(
    r"\bstd::(mutex|recursive_mutex|timed_mutex|shared_mutex|condition_variable(_any)?"
    r"|thread|jthread|deque|atomic)\b")

POINTER_TO_IMPLEMENTATION = re.compile(r"^std::unique_ptr<\s*(\w+)\s*>$")

CONFIG = """
INPUT = {include}/zivirozo
RECURSIVE = YES
FILE_PATTERNS = *.h
OUTPUT_DIRECTORY = {work}
GENERATE_HTML = NO
GENERATE_LATEX = NO
GENERATE_XML = YES
XML_PROGRAMLISTING = NO
QUIET = YES
WARNINGS = NO
EXTRACT_ALL = YES
EXTRACT_PRIVATE = YES
ENABLE_PREPROCESSING = YES
MACRO_EXPANSION = YES
EXPAND_ONLY_PREDEF = YES
PREDEFINED = ZIVIROZO_LOGS_API_BEGIN= ZIVIROZO_LOGS_API_END= __cplusplus
"""


def text(element):
    return re.sub(r"\s+", " ", "".join(element.itertext())).strip() if element is not None else ""


def members(xml_dir):
    """Each class's name and its data members: (name, protection, type)."""
    index = ET.parse(xml_dir / "index.xml").getroot()
    classes = {}
    for compound in index.iter("compound"):
        if compound.get("kind") not in ("class", "struct", "union"):
            continue
        found = ET.parse(xml_dir / (compound.get("refid") + ".xml")).getroot()
        definition = found.find("compounddef")
        name = text(definition.find("compoundname"))
        classes[name] = [
            (text(member.find("name")), member.get("prot"), text(member.find("type")))
            for member in definition.iter("memberdef")
            if member.get("kind") == "variable" and member.get("static") == "no"
        ]
    return classes


def faults(classes):
    """What the headers show that they should not, one line each."""
    out = []
    for name, fields in sorted(classes.items()):
        for field, protection, type_ in fields:
            where = f"{name}::{field} ({type_})"
            if IMPLEMENTATION_TYPES.search(type_):
                out.append(f"{where}: a lock, thread or queue is the implementation's")
                continue
            if protection == "public" or field in VALUES.get(name, ()):
                continue
            pointer = POINTER_TO_IMPLEMENTATION.match(type_.replace(" ", ""))
            if pointer and f"{name}::{pointer.group(1)}" not in classes:
                continue
            out.append(f"{where}: {protection} state of the implementation in a public header")
    for name, fields in sorted(VALUES.items()):
        held = {field for field, _, _ in classes.get(name, [])}
        for field in sorted(fields - held):
            out.append(f"{name}::{field}: named as a value's member, but no longer in the headers")
    return out


def main():
    doxygen, include, work = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    work.mkdir(parents=True, exist_ok=True)
    subprocess.run([doxygen, "-"], input=CONFIG.format(include=include, work=work), text=True,
                   check=True)
    classes = members(work / "xml")
    # Found nothing, it would pass: a Run holds something, always.
    if not classes.get("zivirozo::logs::Run"):
        print(f"public_state: Doxygen did not read the headers in {include}", file=sys.stderr)
        return 1
    found = faults(classes)
    for line in found:
        print(line, file=sys.stderr)
    if found:
        return 1
    print(f"public_state: {len(classes)} classes, no state of an implementation shown")
    return 0


if __name__ == "__main__":
    sys.exit(main())

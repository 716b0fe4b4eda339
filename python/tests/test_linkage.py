"""The extension names every shared library it takes symbols from, so that it
loads into any CPython: Debian's python3 happens to have expat loaded already,
another build of CPython need not. The decoder is in it, so that it loads with
no libzivirozo.so beside it."""

import re
import subprocess

import zivirozo._zivirozo as extension


def test_every_symbol_comes_from_a_library_the_extension_names_or_the_interpreter():
    # ldd -r loads the extension alone and lists what it cannot resolve; the
    # interpreter's own symbols (Py..., _Py...) come from the process that
    # imports it.
    report = subprocess.run(
        ["ldd", "-r", extension.__file__], capture_output=True, text=True, timeout=60
    )
    missing = re.findall(r"undefined symbol: (\S+)", report.stdout + report.stderr)
    assert missing, "ldd -r reports the interpreter's symbols: its output has changed"
    assert [name for name in missing if not re.match(r"_?Py", name)] == []


def test_the_decoder_is_linked_in_rather_than_loaded_from_libzivirozo():
    dynamic = subprocess.run(
        ["readelf", "-d", extension.__file__], capture_output=True, text=True, timeout=60
    ).stdout
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    assert needed, "readelf names no library the extension needs: its output has changed"
    assert [name for name in needed if name.startswith("libzivirozo")] == []

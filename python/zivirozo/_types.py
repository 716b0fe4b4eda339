"""The package's exceptions, its warning and its problems (the extension raises
and reports these)."""

from typing import NamedTuple, Optional


class Error(Exception):
    """Base of the exceptions zivirozo raises."""


class FormatError(Error, ValueError):
    """The input is no event log (or is empty), or hex data does not parse.

    The message is the tool's: "System.dat: offset 0x0: not an event log (.evtx,
    .evt) nor ANSI event log records".
    """


class ReadError(Error, OSError):
    """The input could not be opened or read: a missing file, a file object
    whose read failed (the file object's exception is the ``__cause__``).
    A file that cannot be opened keeps ``errno``, ``strerror`` and
    ``filename``, and str() says it in the tool's words ("System.evtx:
    cannot read: No such file or directory")."""

    def __str__(self) -> str:
        if self.errno is not None and self.filename is not None:
            return f"{self.filename}: cannot read: {self.strerror}"
        return super().__str__()


class ProblemWarning(UserWarning):
    """Part of a log could not be read (a damaged record or chunk); the rest
    was read. Issued when no ``on_problem`` callback is given."""


class Problem(NamedTuple):
    """Something the reader met in an input, as the log library reports it.

    ``kind`` names the kind ("damaged_chunk", "damaged_record", "truncated",
    "cannot_open", "empty", "not_a_log", "bundle_not_read", "note", ...);
    ``effect`` what it does to the answer: "not read" (the input was not read
    at all), "damaged" (part of it was lost) or "note" (nothing was lost).
    ``where`` is the place as the tool prints it ("chunk 2 at offset
    0x21000"), or None; ``member`` the path in its bundle of a bundle's
    member; ``offset``, ``chunk``, ``record``, ``line`` and ``column`` the
    place as numbers, each None where unknown; ``input`` is None for a note
    on the whole reading ("the filters left out all 12 decoded events"). str() is the tool's line
    without its "zivirozo: "."""

    kind: str
    input: Optional[str]
    where: Optional[str]
    what: str
    member: Optional[str] = None
    offset: Optional[int] = None
    chunk: Optional[int] = None
    record: Optional[int] = None
    line: Optional[int] = None
    column: Optional[int] = None
    effect: str = "damaged"

    def __str__(self) -> str:
        parts = [part for part in (self.input, self.where) if part]
        return ": ".join([*parts, self.what])

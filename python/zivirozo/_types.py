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
    whose read failed (the file object's exception is the ``__cause__``)."""


class ProblemWarning(UserWarning):
    """Part of a log could not be read (a damaged record or chunk); the rest
    was read. Issued when no ``on_problem`` callback is given."""


class Problem(NamedTuple):
    """Something the reader met in an input: ``kind`` is "unreadable" (part of
    the input could not be read) or "note" (worth telling, nothing lost);
    ``where`` names the place (record, chunk, offset), or is None."""

    kind: str
    input: str
    where: Optional[str]
    what: str

    def __str__(self) -> str:
        if self.where:
            return f"{self.input}: {self.where}: {self.what}"
        return f"{self.input}: {self.what}"

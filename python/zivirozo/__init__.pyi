import datetime
import os
from typing import (
    Any,
    BinaryIO,
    Callable,
    Iterable,
    Iterator,
    Literal,
    Mapping,
    NamedTuple,
    Optional,
    Sequence,
    Union,
)

__version__: str

class Error(Exception): ...
class FormatError(Error, ValueError): ...
class ReadError(Error, OSError): ...
class ProblemWarning(UserWarning): ...

class Problem(NamedTuple):
    kind: str
    input: Optional[str]
    where: Optional[str]
    what: str
    member: Optional[str] = ...
    offset: Optional[int] = ...
    chunk: Optional[int] = ...
    record: Optional[int] = ...
    line: Optional[int] = ...
    column: Optional[int] = ...
    effect: Literal["not read", "damaged", "note"] = ...

PathSource = Union[str, os.PathLike[str], os.PathLike[bytes]]
Contents = Union[bytes, bytearray, memoryview]
Source = Union[PathSource, Contents, BinaryIO, Any]
Time = Union[datetime.datetime, datetime.date, str, Any]  # Any: numpy.datetime64
Aliases = Union[Mapping[str, str], Iterable[tuple[str, str]]]

class Event:
    """One event of a log, as zivirozo.read() yields it."""

    @property
    def file(self) -> str: ...
    @property
    def record(self) -> int: ...
    @property
    def recovered(self) -> bool: ...
    @property
    def time(self) -> Optional[datetime.datetime]: ...
    @property
    def time_written(self) -> Optional[datetime.datetime]: ...
    @property
    def time_seconds(self) -> int: ...
    @property
    def time_written_seconds(self) -> int: ...
    @property
    def time_ns(self) -> int: ...
    @property
    def time_written_ns(self) -> int: ...
    @property
    def level(self) -> int: ...
    @property
    def channel(self) -> Optional[str]: ...
    @property
    def source(self) -> str: ...
    @property
    def computer(self) -> str: ...
    @property
    def user_sid(self) -> Optional[str]: ...
    @property
    def event_id(self) -> int: ...
    @property
    def event_type(self) -> int: ...
    @property
    def event_category(self) -> int: ...
    @property
    def strings(self) -> tuple[str, ...]: ...
    @property
    def data(self) -> bytes: ...
    @property
    def decoded(self) -> bool: ...
    @property
    def text(self) -> Optional[str]: ...
    @property
    def family(self) -> Optional[Literal["Halvoren", "Tessvik"]]: ...
    @property
    def decoded_as(self) -> Optional[Literal["Halvoren", "Tessvik"]]: ...
    @property
    def adapter(self) -> Optional[str]: ...
    @property
    def kind(self) -> Optional[str]: ...
    @property
    def event_code(self) -> Optional[int]: ...
    @property
    def event_parameter(self) -> Optional[int]: ...
    def text_crlf(self) -> Optional[str]: ...
    def as_json(self) -> str: ...

class Reader(Iterator[Event]):
    """The events of one log, read as a stream: see zivirozo.read()."""

    def __iter__(self) -> "Reader": ...
    def __next__(self) -> Event: ...
    def close(self) -> None: ...
    def __enter__(self) -> "Reader": ...
    def __exit__(self, *args: object) -> None: ...
    @property
    def name(self) -> str: ...
    @property
    def format(self) -> Literal["evtx", "evt", "records", "xml", "bundle"]: ...
    @property
    def problems(self) -> list[Problem]: ...
    @property
    def counts(self) -> Optional[dict[str, int]]: ...
    @property
    def outcome(self) -> Optional[Literal["complete", "damaged", "not read"]]: ...

class Summary(list[dict[str, Any]]):
    outcome: Literal["complete", "damaged", "not read"]
    problems: list[Problem]

def read(
    source: Source,
    *,
    aliases: Optional[Aliases] = ...,
    all: bool = ...,
    keep_duplicates: bool = ...,
    duplicates: Optional[Literal["across", "within", "off"]] = ...,
    after_record: Optional[int] = ...,
    jobs: int = ...,
    since: Optional[Time] = ...,
    until: Optional[Time] = ...,
    adapter: Optional[str] = ...,
    computer: Optional[str] = ...,
    family: Optional[str] = ...,
    name: Optional[str] = ...,
    on_problem: Optional[Callable[[Problem], object]] = ...,
) -> Reader: ...
def summary(
    sources: Union[Source, Sequence[Source]],
    *,
    aliases: Optional[Aliases] = ...,
    keep_duplicates: bool = ...,
    duplicates: Optional[Literal["across", "within", "off"]] = ...,
    after_record: Optional[int] = ...,
    jobs: int = ...,
    since: Optional[Time] = ...,
    until: Optional[Time] = ...,
    adapter: Optional[str] = ...,
    computer: Optional[str] = ...,
    family: Optional[str] = ...,
    on_problem: Optional[Callable[[Problem], object]] = ...,
) -> Summary: ...
def decode(record: Union[bytes, bytearray, memoryview], *, crlf: bool = ...) -> Optional[str]: ...
def decode_data(
    data: Union[str, bytes, bytearray, memoryview],
    source: str,
    strings: Union[str, Sequence[str]] = ...,
    event_id: int = ...,
    *,
    aliases: Optional[Aliases] = ...,
    crlf: bool = ...,
) -> Optional[str]: ...
# The DataFrames' columns (to_pandas(), zivirozo.dask.read_events()): name to dtype.
EVENT_COLUMNS: dict[str, str]
# The members of a summary row, in their order.
SUMMARY_FIELDS: tuple[str, ...]

def to_pandas(
    sources: Union[Source, Sequence[Source]],
    *,
    aliases: Optional[Aliases] = ...,
    all: bool = ...,
    keep_duplicates: bool = ...,
    duplicates: Optional[Literal["across", "within", "off"]] = ...,
    after_record: Optional[int] = ...,
    jobs: int = ...,
    since: Optional[Time] = ...,
    until: Optional[Time] = ...,
    adapter: Optional[str] = ...,
    computer: Optional[str] = ...,
    family: Optional[str] = ...,
    on_problem: Optional[Callable[[Problem], object]] = ...,
) -> Any: ...

Line = Union[str, bytes]

class JsonFilter:
    def __init__(
        self, fields: Optional[Mapping[str, str]] = ..., *, aliases: Optional[Aliases] = ...
    ) -> None: ...
    def filter(self, line: Line) -> Line: ...
    @property
    def lines(self) -> int: ...
    @property
    def decoded(self) -> int: ...
    @property
    def malformed(self) -> int: ...

def filter_json(
    lines: Iterable[Line],
    fields: Optional[Mapping[str, str]] = ...,
    *,
    aliases: Optional[Aliases] = ...,
) -> Iterator[Line]: ...

"""decode() takes one ANSI event log record and gives the library's text as the
tool prints it for that record; decode_data() takes a data section as --data
does, in each form of hex it takes or as bytes."""

import struct

import pytest

import zivirozo
from conftest import run_tool, tool_json


def ansi_records(data):
    """The records of a file of ANSI event log records, each by its Length."""
    records = []
    at = 0
    while at < len(data):
        length = struct.unpack_from("<I", data, at)[0]
        records.append(data[at : at + length])
        at += length
    return records


def test_decode_gives_the_tools_text_for_each_record(generated):
    path = generated["records"]
    records = ansi_records(path.read_bytes())
    lines = tool_json("--all", path)
    assert len(records) == len(lines) == 2000
    families = set()
    for record, line in zip(records, lines):
        assert zivirozo.decode(record) == line.get("text")
        if line["decoded"]:
            families.add(line["source"])
            assert zivirozo.decode(bytearray(record), crlf=True) == line["text"].replace("\n", "\r\n")
    assert families == {"Halvoren", "Tessvik"}


def test_decode_never_reads_past_the_record(generated):
    """A record's bytes alone decode as it does with more bytes after it, and
    a record cut short, or any bytes at all, decode or not without harm."""
    data = generated["records"].read_bytes()
    records = ansi_records(data)
    decoded = [index for index, record in enumerate(records) if zivirozo.decode(record)]
    for index in decoded[:50]:
        record = records[index]
        followed = memoryview(data)[sum(map(len, records[:index])) :]
        assert zivirozo.decode(followed) == zivirozo.decode(record)
        for cut in (0, 1, 55, 56, len(record) // 2, len(record) - 1):
            text = zivirozo.decode(record[:cut])
            assert text is None or isinstance(text, str)
    assert zivirozo.decode(b"") is None
    with pytest.raises(TypeError):
        zivirozo.decode("not bytes")


def byte_view(data):
    """Event Viewer's bytes view: offset, up to eight bytes, their characters."""
    lines = []
    for at in range(0, len(data), 8):
        piece = data[at : at + 8]
        shown = "".join(chr(b) if 32 <= b < 127 else "." for b in piece)
        lines.append(f"{at:04x}: {' '.join(f'{b:02X}' for b in piece):<23}   {shown}")
    return "\n".join(lines) + "\n"


def word_view(data):
    """Event Viewer's words view: 32-bit words, most significant byte first."""
    words = [int.from_bytes(data[at : at + 4], "little") for at in range(0, len(data), 4)]
    return "\n".join(
        f"{at * 4:04x}: " + " ".join(f"{word:08X}" for word in words[at : at + 4])
        for at in range(0, len(words), 4)
    )


@pytest.fixture(scope="module")
def adapter_events(generated):
    """One decoded event of each family and event code of the generated log."""
    chosen = {}
    for event in zivirozo.read(generated["evtx"]):
        chosen.setdefault((event.family, event.event_code), event)
    assert len(chosen) > 10
    return list(chosen.values())


def test_decode_data_gives_the_tools_text_in_every_form(adapter_events):
    for event in adapter_events:
        arguments = ["--source", event.source, "--event-id", hex(event.event_id)]
        for string in event.strings:
            arguments += ["--string", string]
        [line] = tool_json("--data", event.data.hex(), *arguments)
        assert line["text"] == event.text
        forms = [event.data, event.data.hex(), byte_view(event.data)]
        if len(event.data) % 4 == 0:
            forms.append(word_view(event.data))
        for form in forms:
            text = zivirozo.decode_data(form, event.source, event.strings, event.event_id)
            assert text == line["text"], form


@pytest.mark.parametrize(
    "source, event_id, aliases, arguments",
    [
        ("Tessvik", 0x8004000B, None, ["--event-id", "0x8004000B"]),
        ("disk", 0xC004000B, {"disk": "Halvoren"}, ["--alias", "disk=Halvoren"]),
        ("disk", 0xC004000B, None, []),
        ("Halvoren", 0xC0040009, None, ["--event-id", "0xC0040009"]),
    ],
)
def test_decode_data_takes_what_the_tool_takes(adapter_events, source, event_id, aliases, arguments):
    data = adapter_events[0].data
    adapter = "\\Device\\RaidPort3"
    lines = tool_json("--data", data.hex(), "--source", source, "--string", adapter, *arguments)
    text = zivirozo.decode_data(data, source, adapter, event_id, aliases=aliases)
    assert (text is None) == (source == "disk" and not aliases or event_id & 0xFFFF != 11)
    assert text == (lines[0]["text"] if lines else None)


@pytest.mark.parametrize("hex_text", ["0F 00 1g", "0000: 0F 00\n0010: 00", "", "  \n ", "00", "00 " * 55])
def test_hex_that_does_not_parse_is_refused_in_the_tools_words(hex_text):
    code, _, err = run_tool("--data", hex_text, "--source", "Halvoren", check=False)
    assert code == 1
    with pytest.raises(zivirozo.FormatError) as raised:
        zivirozo.decode_data(hex_text, "Halvoren")
    assert f"zivirozo: --data: {raised.value}" == err.splitlines()[0]


@pytest.mark.parametrize(
    "arguments, error",
    [
        ((b"\0", 7), TypeError),
        ((b"\0", "Halvoren", [3]), TypeError),
        ((b"\0", "Halvoren", (), 1 << 32), ValueError),
    ],
)
def test_decode_data_refuses_what_is_no_event(arguments, error):
    with pytest.raises(error):
        zivirozo.decode_data(*arguments)


def test_data_shorter_than_the_drivers_packet_is_refused(adapter_events):
    with pytest.raises(zivirozo.FormatError, match="55 bytes of data, fewer than the 56"):
        zivirozo.decode_data(adapter_events[0].data[:55], "Halvoren")
    assert zivirozo.decode_data(adapter_events[0].data[:56], "Halvoren") is not None

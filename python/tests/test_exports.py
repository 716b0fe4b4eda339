"""What customers send instead of a log: XML exports read as the log they came
from, text exports refused with the way out, and shippers' JSON events
annotated as `zivirozo --filter` annotates them."""

import io
import json
import subprocess

import pytest

import zivirozo
from conftest import MKLOG, _built, run_tool, tool_json


def _events(source):
    return [(e.record, e.time, e.source, e.strings, e.data, e.text) for e in zivirozo.read(source, all=True)]


@pytest.mark.parametrize("layout", [[], ["--xml-stream", "--utf16"]], ids=["event-viewer", "query-utf16"])
def test_an_xml_export_reads_as_its_log(tmp_path, layout):
    evtx, xml = tmp_path / "System.evtx", tmp_path / "System.xml"
    for path, extra in ((evtx, []), (xml, layout)):
        subprocess.run([str(_built(MKLOG)), "-n", "1500", "-s", "4", *extra, str(path)], check=True)
    expected = _events(evtx)
    assert any(text for *_, text in expected)
    assert _events(xml) == expected
    # From a file object read as a stream, its format told by content too.
    assert _events(io.BufferedReader(io.BytesIO(xml.read_bytes()))) == expected


def test_a_text_export_is_refused_with_the_way_out(tmp_path):
    csv = tmp_path / "System.csv"
    csv.write_text("Level,Date and Time,Source,Event ID,Task Category\r\nError,3/1/2024,Halvoren,11,None\r\n")
    with pytest.raises(zivirozo.FormatError, match="text export .* save the log as an .evtx file"):
        zivirozo.read(csv)


def _shipped(path):
    """The events of a log as Winlogbeat ships them (ECS, winlog.*), with
    lines that are no JSON object among them."""
    lines = []
    for n, event in enumerate(tool_json("--all", path)):
        data = {f"param{i + 1}": text for i, text in enumerate(event["strings"])}
        if event["data"]:
            data["Binary"] = event["data"].upper()
        lines.append(json.dumps({
            "@timestamp": event["time"],
            "winlog": {"provider_name": event["source"], "event_id": str(event["event_id"] & 0xFFFF),
                       "record_id": str(event["record"]), "event_data": data},
        }))
        if n % 40 == 3:
            lines += ['{"winlog": ', "plain text", "[1, 2]"]
    return lines


def test_filter_json_annotates_the_adapter_events_as_the_tool_does(generated):
    lines = _shipped(generated["evtx"])
    texts = [e["text"] for e in tool_json(generated["evtx"]) if e["decoded"]]
    as_text = list(zivirozo.filter_json(line + "\n" for line in lines))
    as_bytes = list(zivirozo.filter_json(line.encode() + b"\n" for line in lines))
    assert [line.encode() for line in as_text] == as_bytes
    found = []
    for line, out in zip(lines, as_text):
        assert out.endswith("\n")
        if out[:-1] != line:
            annotated = json.loads(out)
            found.append(annotated.pop("zivirozo")["text"])
            assert annotated == json.loads(line)
    assert found == texts and len(texts) > 100
    # The tool's filter gives the same bytes.
    code, out, err = run_tool("--filter", stdin="".join(l + "\n" for l in lines).encode())
    assert code == 0 and out == b"".join(as_bytes)
    malformed = len([line for line in lines if not line.startswith('{"@')])
    assert f"{len(lines)} lines, {len(texts)} decoded, {malformed} not JSON objects" in err


def test_json_filter_counts_and_takes_other_fields():
    json_filter = zivirozo.JsonFilter({"source": "src", "data": "hex", "strings": "args", "event-id": "id"})
    assert json_filter.filter("not json") == "not json"
    assert json_filter.filter(b'{"src": "disk", "id": 11}') == b'{"src": "disk", "id": 11}'
    assert (json_filter.lines, json_filter.decoded, json_filter.malformed) == (2, 0, 1)
    with pytest.raises(ValueError, match="a field is one of source, event-id"):
        zivirozo.JsonFilter({"colour": "x"})
    with pytest.raises(TypeError):
        json_filter.filter(3)

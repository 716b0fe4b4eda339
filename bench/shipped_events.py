"""Writes the events of a log as a shipper sends them, one ECS document per
line (winlog.* fields, as Winlogbeat and Elastic Agent write them), from the
tool's JSON Lines of every record:

    zivirozo --all --format json -q System.evtx | python3 bench/shipped_events.py > events.ndjson
"""

import json
import sys

for line in sys.stdin:
    event = json.loads(line)
    data = {f"param{i + 1}": text for i, text in enumerate(event["strings"])}
    if event["data"]:
        data["Binary"] = event["data"].upper()
    document = {
        "@timestamp": event["time"],
        "event": {"code": str(event["event_id"] & 0xFFFF), "kind": "event", "provider": event["source"]},
        "host": {"name": event["computer"]},
        "log": {"level": "error"},
        "winlog": {
            "channel": "System",
            "computer_name": event["computer"],
            "event_data": data,
            "event_id": str(event["event_id"] & 0xFFFF),
            "provider_name": event["source"],
            "record_id": str(event["record"]),
        },
    }
    sys.stdout.write(json.dumps(document, separators=(",", ":")) + "\n")

/*
 * Turns a RunEvent into a StreamEvent, either in one the caller already holds or as a new one.
 */
#include "zivirozo/logs/event_facts.h"
#include "zivirozo/logs/event_stream.h"

namespace zivirozo::logs {

void assign_stream_event(StreamEvent& copy, const RunEvent& event) {
    copy.file = event.record.file;
    copy.event = event.record.event;
    copy.recovered = event.record.recovered;
    copy.decoded_as = event.record.decoded_as;
    copy.decoded = event.decoded;
    copy.text = event.text;
    copy.family = event.family;
    copy.channel = event.channel;
    // With adapter_named set, event.adapter must hold a name to copy. The last branch resets, or a
    // reused copy would keep the adapter of the event before.
    if (event.adapter_named)
        copy.adapter = *event.adapter;
    else if (event.decoded)
        copy.adapter = adapter_name(event.record.event);
    else
        copy.adapter.reset();
}

StreamEvent stream_event(const RunEvent& event) {
    StreamEvent copy;
    assign_stream_event(copy, event);
    return copy;
}

}  // namespace zivirozo::logs

# The fuzz targets, sourced by scripts/fuzz.sh, fuzz-coverage.sh and
# fuzz-campaign.sh: each with its longest input.
# The readers' units of work: one .evtx chunk (the target pads it with zeros
# to 64 KiB), one record's binary XML, an .evt file of a few records, ANSI
# records. The whole-file targets reach what only whole files hold: an .evtx
# file's header and two chunks, an .evt log around its end. Then the readers
# of what customers send instead of a log: XML exports (expat underneath) and
# the JSON Lines filter.
targets=(fuzz_decode:4096 fuzz_export:4096 fuzz_hex_data:8192 fuzz_ansi_records:4096
         fuzz_evtx_chunk:8192 fuzz_evtx_record:4096 fuzz_evt_records:4096
         fuzz_evt:32768 fuzz_evtx:135168 fuzz_xml_export:16384 fuzz_json_filter:8192)
# The log library's readers among them: their coverage is measured, and the
# long campaigns run them.
reader_targets=(fuzz_evtx_chunk fuzz_evtx_record fuzz_evt_records fuzz_ansi_records
                fuzz_evt fuzz_evtx)

#include "logs/xml/xml_events_reader.h"

#include <expat.h>

#if defined(__EMSCRIPTEN__)
#include <unistd.h>  // getentropy: the browser's crypto.getRandomValues
#endif

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "logs/field_text.h"
#include "logs/place_text.h"
#include "logs/walk_steps.h"
#include "logs/xml/xml_head.h"
#include "zivirozo/logs/input.h"

namespace zivirozo::logs::xml {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 16;
constexpr std::size_t kMaxDepth = 64;
// Stopped parsing is never resumed (expat's XML_FALSE, without its C cast).
constexpr XML_Bool kNotResumable = 0;
// A log's record is at most a 64 KiB chunk: an event's texts beyond this are
// no event a log held.
constexpr std::size_t kMaxEventText = std::size_t{4} << 20;
// Bytes the parser may hold unparsed (one tag, one name): beyond this its
// buffer would grow with the input.
constexpr std::uint64_t kMaxUnparsed = std::uint64_t{16} << 20;

struct ErrorText {
    XML_Error code;
    std::string_view text;
};

// The parser's errors in our words; the cut ones say so.
constexpr ErrorText kErrorTexts[] = {
    {XML_ERROR_NO_ELEMENTS, "the file ends before its XML does (cut short?)"},
    {XML_ERROR_UNCLOSED_TOKEN, "the file ends inside a tag (cut short?)"},
    {XML_ERROR_PARTIAL_CHAR, "the file ends inside a character (cut short?)"},
    {XML_ERROR_TAG_MISMATCH, "an element is closed by another element's end tag"},
    {XML_ERROR_INVALID_TOKEN, "not well-formed XML: a character or markup XML does not allow here"},
    {XML_ERROR_UNDEFINED_ENTITY, "a reference to an entity that is not defined"},
    {XML_ERROR_JUNK_AFTER_DOC_ELEMENT, "more after the end of the document's root element"},
    {XML_ERROR_UNKNOWN_ENCODING, "an encoding that is not read here (UTF-8 and UTF-16 are)"},
    {XML_ERROR_INCORRECT_ENCODING, "the declared encoding does not match the file's bytes"},
};

std::string error_text(XML_Error code) {
    for (const ErrorText& row : kErrorTexts)
        if (row.code == code) return std::string(row.text);
    return std::string("not well-formed XML (") + XML_ErrorString(code) + ")";
}

std::string_view local_name(const XML_Char* name) {
    const std::string_view whole(name);
    const auto colon = whole.rfind(':');
    return colon == std::string_view::npos ? whole : whole.substr(colon + 1);
}

const XML_Char* attribute(const XML_Char** attributes, std::string_view local) {
    for (const XML_Char** at = attributes; at[0]; at += 2)
        if (local_name(at[0]) == local) return at[1];
    return nullptr;
}

constexpr std::string_view kEncodingNames[] = {"UTF-8", "UTF-16LE", "UTF-16BE"};

// ASCII text in the document's encoding: what the events' own root is
// written in, where the export has none.
std::string encoded(std::string_view ascii, Encoding encoding) {
    if (encoding == Encoding::kUtf8) return std::string(ascii);
    std::string out;
    for (const char c : ascii) {
        if (encoding == Encoding::kUtf16be) out += '\0';
        out += c;
        if (encoding == Encoding::kUtf16le) out += '\0';
    }
    return out;
}

// The text an event's fields are read from, by the element that holds it.
enum class Field {
    kNone,
    kEventId,
    kLevel,
    kRecordId,
    kComputer,
    kChannel,
    kData,
    kBinary,
    kUserData
};

struct FieldName {
    std::string_view name;
    Field field;
};

constexpr FieldName kSystemFields[] = {
    {"EventID", Field::kEventId},        {"Level", Field::kLevel},
    {"EventRecordID", Field::kRecordId}, {"Computer", Field::kComputer},
    {"Channel", Field::kChannel},
};

Field system_field(std::string_view name) {
    for (const FieldName& row : kSystemFields)
        if (row.name == name) return row.field;
    return Field::kNone;
}

enum class Section { kNone, kSystem, kEventData, kUserData };

class EventsParser {
  public:
    EventsParser(RecordSink& sink, Encoding encoding)
        : sink_(sink),
          parser_(XML_ParserCreate(kEncodingNames[static_cast<int>(encoding)].data())) {
        if (!parser_) return;
#if defined(__EMSCRIPTEN__)
        // The page's expat gathers no entropy of its own (see logs/CMakeLists.txt).
        unsigned long salt = 0;
        if (getentropy(&salt, sizeof salt) == 0) XML_SetHashSalt(parser_, salt);
#endif
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &EventsParser::on_start, &EventsParser::on_end);
        XML_SetCharacterDataHandler(parser_, &EventsParser::on_text);
        XML_SetCommentHandler(parser_, &EventsParser::on_comment);
        XML_SetProcessingInstructionHandler(parser_, &EventsParser::on_instruction);
        // No document type: the entities it could declare may expand without bound.
        XML_SetStartDoctypeDeclHandler(parser_, &EventsParser::on_doctype);
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    }
    ~EventsParser() {
        if (parser_) XML_ParserFree(parser_);
    }
    EventsParser(const EventsParser&) = delete;
    EventsParser& operator=(const EventsParser&) = delete;

    bool created() const {
        return parser_ != nullptr;
    }

    // Where the events' own root was put in, so that places after it on its
    // line are told as the file has them.
    void root_inserted(unsigned long line, unsigned long column, unsigned long length) {
        inserted_line_ = line;
        inserted_column_ = column;
        inserted_length_ = length;
    }

    // Parses the next bytes; false once parsing has ended (a fault, or the
    // sink stopped it).
    bool feed(std::string_view bytes, bool last) {
        if (ended_) return false;
        fed_ += bytes.size();
        if (XML_Parse(parser_, bytes.data(), static_cast<int>(bytes.size()), last) ==
            XML_STATUS_ERROR) {
            // A fault in the root given at the end: the file ended inside a tag.
            const bool at_end = closing_ > 0 && static_cast<std::uint64_t>(
                                                    XML_GetCurrentByteIndex(parser_)) >= closing_;
            if (failure_.empty() && !sink_.stopped())
                fail(at_end ? error_text(XML_ERROR_UNCLOSED_TOKEN)
                            : error_text(XML_GetErrorCode(parser_)));
            return finish();
        }
        if (fed_ - static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser_)) > kMaxUnparsed) {
            fail("a tag or name longer than 16 MiB: no event export holds one");
            return finish();
        }
        return true;
    }

    // The root given to a stream of events is closed after the file's last byte.
    bool close_root(std::string_view end_tag) {
        closing_ = fed_;
        return feed(end_tag, true);
    }

    // The input ended inside an event: said at the place parsing reached.
    bool inside_event() const {
        return depth_ > 1;
    }
    void cut_inside_event() {
        fail("the file ends inside an event (cut short?)");
        finish();
    }

  private:
    static EventsParser& of(void* self) {
        return *static_cast<EventsParser*>(self);
    }

    static void XMLCALL on_start(void* self, const XML_Char* name, const XML_Char** attributes) {
        of(self).start(local_name(name), attributes);
    }
    static void XMLCALL on_end(void* self, const XML_Char*) {
        of(self).end();
    }
    static void XMLCALL on_text(void* self, const XML_Char* text, int length) {
        of(self).text(std::string_view(text, static_cast<std::size_t>(length)));
    }
    static void XMLCALL on_comment(void*, const XML_Char*) {}
    static void XMLCALL on_instruction(void*, const XML_Char*, const XML_Char*) {}
    static void XMLCALL on_doctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*,
                                   int) {
        of(self).fail(
            "a document type declaration (<!DOCTYPE>): refused, as the entities it may "
            "declare could expand without bound; event exports have none");
    }

    void start(std::string_view name, const XML_Char** attributes) {
        if (++depth_ > kMaxDepth) {
            fail("elements nested more than " + std::to_string(kMaxDepth) +
                 " deep: no event export holds them");
            return;
        }
        text_.clear();
        field_ = Field::kNone;
        if (depth_ == 2) {
            in_event_ = name == "Event";
            if (in_event_) begin_event();
            return;
        }
        if (!in_event_) return;
        if (depth_ == 3) {
            section_ = name == "System"      ? Section::kSystem
                       : name == "EventData" ? Section::kEventData
                       : name == "UserData"  ? Section::kUserData
                                             : Section::kNone;
            return;
        }
        if (section_ == Section::kSystem && depth_ == 4) {
            system_element(name, attributes);
        } else if (section_ == Section::kEventData && depth_ == 4) {
            field_ = name == "Binary" ? Field::kBinary : Field::kData;
        } else if (section_ == Section::kUserData) {
            user_data_element(attributes);
        }
    }

    void system_element(std::string_view name, const XML_Char** attributes) {
        if (name == "Provider") {
            if (const XML_Char* value = attribute(attributes, "Name")) provider_ = value;
            if (const XML_Char* value = attribute(attributes, "EventSourceName"))
                event_source_ = value;
        } else if (name == "TimeCreated") {
            if (const XML_Char* value = attribute(attributes, "SystemTime"))
                event_.time_generated = event_.time_written = seconds_of_system_time(value);
        } else if (name == "Security") {
            if (const XML_Char* value = attribute(attributes, "UserID")) event_.user_sid = value;
        } else if (name == "EventID") {
            if (const XML_Char* value = attribute(attributes, "Qualifiers"))
                qualifiers_ = static_cast<std::uint32_t>(number_of_text(value) & 0xFFFF);
        }
        field_ = system_field(name);
    }

    // Under UserData, each element's attribute values (but its namespace)
    // in document order, then a leaf element's text unless the attributes
    // were all it had: the strings the .evtx reader gives.
    void user_data_element(const XML_Char** attributes) {
        frames_[depth_ - 1].leaf = false;
        Frame& frame = frames_[depth_];
        frame = {};
        for (const XML_Char** at = attributes; at[0]; at += 2) {
            if (std::string_view(at[0]).rfind("xmlns", 0) == 0) continue;
            add_string(at[1]);
            frame.attributes = true;
        }
        field_ = Field::kUserData;
    }

    void text(std::string_view text) {
        if (field_ == Field::kNone || too_large_) return;
        if (event_text_ + text.size() > kMaxEventText) {
            too_large_ = true;
            return;
        }
        event_text_ += text.size();
        text_ += text;
    }

    void end() {
        if (depth_ > kMaxDepth) {
            --depth_;
            return;
        }
        if (in_event_ && depth_ == 2) {
            hand_on();
        } else if (in_event_ && depth_ >= 4) {
            end_field();
        }
        field_ = Field::kNone;
        --depth_;
    }

    void end_field() {
        switch (field_) {
            case Field::kEventId:
                event_id_ = static_cast<std::uint32_t>(number_of_text(text_) & 0xFFFF);
                break;
            case Field::kLevel: {
                const std::uint64_t level = number_of_text(text_);
                event_.level = static_cast<std::uint8_t>(level <= 0xFF ? level : 0);
                event_.event_type = event_type_of_level(level);
                break;
            }
            case Field::kRecordId:
                event_.record_number = number_of_text(text_);
                break;
            case Field::kComputer:
                event_.computer = text_;
                break;
            case Field::kChannel:
                if (std::string* channel = sink_.channel_out(event_)) *channel = text_;
                break;
            case Field::kData:
                add_string(text_);
                break;
            case Field::kBinary:
                bytes_of_hex_text(text_, event_.data);
                break;
            case Field::kUserData:
                if (frames_[depth_].leaf && !(frames_[depth_].attributes && text_.empty()))
                    add_string(text_);
                break;
            case Field::kNone:
                break;
        }
        text_.clear();
    }

    void add_string(std::string_view text) {
        if (event_text_ + text.size() > kMaxEventText) {
            too_large_ = true;
            return;
        }
        event_.strings.emplace_back(text);
    }

    void begin_event() {
        event_ = LogEvent{};
        provider_.clear();
        event_source_.clear();
        event_id_ = qualifiers_ = 0;
        event_text_ = 0;
        too_large_ = false;
        section_ = Section::kNone;
        event_line_ = XML_GetCurrentLineNumber(parser_);
    }

    void hand_on() {
        in_event_ = false;
        if (too_large_) {
            sink_.unreadable(ProblemKind::kDamagedRecord, ProblemPlace::event_at_line(event_line_),
                             "its texts exceed 4 MiB, more than a log's record holds: not read");
            return;
        }
        event_.source = event_source_.empty() ? provider_ : event_source_;
        event_.event_id = qualifiers_ << 16 | event_id_;
        sink_.record({event_, {}, false});
        if (sink_.stopped()) {
            ended_ = true;
            XML_StopParser(parser_, kNotResumable);
        }
    }

    void fail(const std::string& what) {
        if (!failure_.empty()) return;
        failure_ = what;
        failure_line_ = XML_GetCurrentLineNumber(parser_);
        failure_column_ = XML_GetCurrentColumnNumber(parser_);
        XML_StopParser(parser_, kNotResumable);
    }

    bool finish() {
        ended_ = true;
        if (failure_.empty()) return false;
        unsigned long column = failure_column_;
        if (failure_line_ == inserted_line_ && column >= inserted_column_ + inserted_length_)
            column -= inserted_length_;
        sink_.unreadable(ProblemKind::kDamagedRecord,
                         ProblemPlace::at_line(failure_line_, std::uint64_t{column} + 1), failure_);
        return false;
    }

    struct Frame {
        bool leaf = true;
        bool attributes = false;
    };

    RecordSink& sink_;
    XML_Parser parser_;
    std::size_t depth_ = 0;
    bool in_event_ = false;
    Section section_ = Section::kNone;
    Field field_ = Field::kNone;
    std::array<Frame, kMaxDepth + 1> frames_{};
    LogEvent event_;
    std::string provider_, event_source_, text_;
    std::uint32_t event_id_ = 0, qualifiers_ = 0;
    std::size_t event_text_ = 0;
    bool too_large_ = false;
    unsigned long event_line_ = 0;
    std::uint64_t fed_ = 0;
    std::uint64_t closing_ = 0;  // where the root's end tag was given, once it was
    bool ended_ = false;
    std::string failure_;
    unsigned long failure_line_ = 0, failure_column_ = 0;
    unsigned long inserted_line_ = 0, inserted_column_ = 0, inserted_length_ = 0;
};

// The line and column (from 0) after `prolog`, in its encoding.
std::pair<unsigned long, unsigned long> end_of(std::string_view prolog, Encoding encoding) {
    const std::size_t width = encoding == Encoding::kUtf8 ? 1 : 2;
    const std::size_t low = encoding == Encoding::kUtf16be ? 1 : 0;
    unsigned long line = 1, column = 0;
    for (std::size_t i = 0; i + width <= prolog.size(); i += width) {
        const bool newline = prolog[i + low] == '\n' && (width == 1 || prolog[i + 1 - low] == 0);
        line += newline ? 1 : 0;
        column = newline ? 0 : column + 1;
    }
    return {line, column};
}

}  // namespace

bool supported() {
    return true;
}

struct ExportWalk::State {
    State(RecordSink& sink, const XmlHead& read_head)
        : head(read_head), parser(sink, read_head.encoding) {}
    XmlHead head;
    EventsParser parser;
};

ExportWalk::ExportWalk(ByteSource& input, RecordSink& sink) : input_(input), sink_(sink) {}

void ExportWalk::start() {
    started_ = true;
    RecordSink& sink = sink_;
    std::uint8_t head_bytes[kDescribedHead];
    const std::size_t seen = input_.read_at(0, head_bytes);
    offset_ = seen;
    const auto head = read_xml_head(std::span<const std::uint8_t>(head_bytes, seen));
    if (!head) {
        sink.unreadable(ProblemKind::kNotALog, ProblemPlace::at_offset(0),
                        "not an XML event export");
        return;
    }
    state_ = std::make_unique<State>(sink, *head);
    EventsParser& parser = state_->parser;
    if (!parser.created()) {
        sink.unreadable(ProblemKind::kCannotOpen, ProblemPlace::at_offset(0),
                        "out of memory for the XML parser");
        state_.reset();
        return;
    }
    const char* const held = reinterpret_cast<const char*>(head_bytes);
    std::size_t rest = head->bom;  // of the head, what is still to be parsed
    if (!head->rooted) {
        // Events one after another: given a root of their own after the prolog.
        const std::string_view prolog(held + head->bom, head->prolog_end - head->bom);
        const std::string root = encoded("<Events>", head->encoding);
        const auto [line, column] = end_of(prolog, head->encoding);
        parser.root_inserted(line, column, 8);
        if (!parser.feed(prolog, false) || !parser.feed(root, false)) {
            state_.reset();
            return;
        }
        rest = head->prolog_end;
    }
    // The head is parsed from what was read of it: a stream is read forward only.
    if (!parser.feed(std::string_view(held + rest, seen - rest), false)) state_.reset();
}

ExportWalk::~ExportWalk() = default;

bool ExportWalk::walk_before(std::uint64_t limit) {
    if (!started_) start();
    std::array<char, kBlock> block;
    const auto total = input_.size();
    while (state_ && !at_end_ && offset_ < limit) {
        const std::size_t got = input_.read_at(
            offset_,
            std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(block.data()), block.size()));
        offset_ += got;
        if (got < block.size() && !input_.error().empty()) {
            state_->parser.feed(std::string_view(block.data(), got), false);
            sink_.unreadable(ProblemKind::kReadError, ProblemPlace::at_offset(offset_),
                             "cannot read: " + input_.error());
            state_.reset();
        } else if (got == 0) {
            at_end_ = true;
        } else if (!state_->parser.feed(std::string_view(block.data(), got), false)) {
            state_.reset();
        } else {
            sink_.progress(offset_, total.value_or(0));
            if (sink_.stopped()) state_.reset();
        }
    }
    return state_ && !at_end_;
}

void ExportWalk::finish() {
    walk_before(kNoLimit);
    if (!state_) return;
    EventsParser& parser = state_->parser;
    if (state_->head.rooted) {
        parser.feed({}, true);
    } else if (parser.inside_event()) {
        parser.cut_inside_event();
    } else {
        parser.close_root(encoded("</Events>", state_->head.encoding));
    }
    state_.reset();
}

void read(ByteSource& input, RecordSink& sink) {
    ExportWalk(input, sink).finish();
}

std::unique_ptr<SteppedRead> read_in_steps(ByteSource& input, RecordSink& sink,
                                           std::uint64_t step_bytes) {
    return walk_steps<ExportWalk>(LogFormat::kXmlEvents, input, sink, step_bytes);
}

}  // namespace zivirozo::logs::xml

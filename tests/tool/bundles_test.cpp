// Bundles (gzip, zip, tar) given to the tool: each member read as an input of
// its own, named after the bundle; what is no bundle nor log said for what it
// seems to be. The bundles are written here with libarchive.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bundle_packing.h"
#include "logs/bundle/archive_library.h"
#include "logwriter/event_mix.h"
#include "tool_fixture.h"
#include "zivirozo/logs/bundle.h"

namespace zivirozo::logs::testing {
namespace {

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

class BundleTest : public ToolTest {
  protected:
    void SetUp() override {
        ToolTest::SetUp();
        EventMix mix(3);
        for (int i = 0; i < 600; ++i) events_.push_back(mix.next());
        evtx_ = read_file(write_log("System.evtx", LogKind::kEvtx, events_).path);
        EventMix other(8);
        std::vector<LogEvent> more;
        for (int i = 0; i < 400; ++i) more.push_back(other.next());
        evt_ = read_file(write_log("Old.evt", LogKind::kEvt, more).path);
    }

    // What the tool prints for the members given as files of their own,
    // under the names the bundle gives them.
    ToolRun members_as_files(const std::vector<std::pair<std::string, std::string>>& named,
                             std::vector<std::string> options = {}) {
        std::vector<std::string> args = std::move(options);
        std::vector<std::pair<std::string, std::string>> renames;
        int index = 0;
        for (const auto& [shown, bytes] : named) {
            const std::string file = path("member-" + std::to_string(index++));
            write_file(file, bytes);
            args.push_back(file);
            renames.emplace_back(file, shown);
        }
        ToolRun run = this->run(args);
        for (const auto& [file, shown] : renames)
            for (std::string* text : {&run.out, &run.err}) replace_all(*text, file, path(shown));
        return run;
    }

    std::vector<LogEvent> events_;
    std::string evtx_;
    std::string evt_;
};

TEST_F(BundleTest, ReadsEveryMemberAsAnInputNamedAfterTheBundle) {
    const std::string inner = pack(Packing::kGzip, {{"", evtx_}});
    struct Case {
        std::string name;
        Packing packing;
        Members members;
        std::vector<std::pair<std::string, std::string>> expected;  // shown name, bytes
    };
    const std::vector<Case> cases = {
        {"logs.tar.gz",
         Packing::kTarGzip,
         {{"case/System.evtx", evtx_}, {"case/Old.evt", evt_}},
         {{"logs.tar.gz:case/System.evtx", evtx_}, {"logs.tar.gz:case/Old.evt", evt_}}},
        {"logs.tar",
         Packing::kTar,
         {{"Old.evt", evt_}, {"System.evtx", evtx_}},
         {{"logs.tar:Old.evt", evt_}, {"logs.tar:System.evtx", evtx_}}},
        // One level of bundles inside a bundle is opened.
        {"case.zip",
         Packing::kZip,
         {{"Old.evt", evt_}, {"System.evtx.gz", inner}},
         {{"case.zip:Old.evt", evt_}, {"case.zip:System.evtx.gz:System.evtx", evtx_}}},
    };
    for (const Case& test : cases) {
        write_file(path(test.name), pack(test.packing, test.members));
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{}, {"--summary", "--format", "json"}}) {
            std::vector<std::string> args = options;
            args.push_back(path(test.name));
            const ToolRun bundled = run(args);
            EXPECT_EQ(bundled.exit_code, 0) << test.name << bundled.err;
            const ToolRun apart = members_as_files(test.expected, options);
            EXPECT_EQ(bundled.out, apart.out) << test.name;
            EXPECT_EQ(bundled.err, apart.err) << test.name;
        }
    }

    // A gzip file's one member is an input too, named after the file.
    write_file(path("System.evtx.gz"), pack(Packing::kGzip, {{"", evtx_}}));
    const ToolRun gzip = run({"-q", "--format", "json", path("System.evtx.gz")});
    EXPECT_EQ(gzip.exit_code, 0) << gzip.err;
    const ToolRun plain =
        members_as_files({{"System.evtx.gz:System.evtx", evtx_}}, {"-q", "--format", "json"});
    EXPECT_EQ(gzip.out, plain.out);
    EXPECT_GT(gzip.out.size(), 1000u);

    // Standard input may be a bundle too.
    const ToolRun piped = run({"-q", "--summary"}, pack(Packing::kGzip, {{"", evtx_}}));
    EXPECT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_TRUE(piped.out.starts_with("==> (standard input):(unpacked) <==\n")) << piped.out;
}

TEST_F(BundleTest, SaysWhatStopsABundle) {
    const std::string whole = pack(Packing::kTarGzip, {{"System.evtx", evtx_}, {"Old.evt", evt_}});
    write_file(path("cut.tar.gz"), whole.substr(0, whole.size() / 2));
    const ToolRun cut = run({"-q", path("cut.tar.gz")});
    EXPECT_EQ(cut.exit_code, 3) << cut.err;
    EXPECT_NE(cut.err.find(path("cut.tar.gz") + ":System.evtx: "), std::string::npos) << cut.err;

    // Deeper than one bundle inside another.
    const std::string deep =
        pack(Packing::kZip,
             {{"inner.tar",
               pack(Packing::kTar, {{"System.evtx.gz", pack(Packing::kGzip, {{"", evtx_}})}})}});
    write_file(path("deep.zip"), deep);
    const ToolRun nested = run({"-q", path("deep.zip")});
    EXPECT_NE(nested.err.find(
                  path("deep.zip") +
                  ":inner.tar:System.evtx.gz: a bundle in a bundle in a bundle is not opened"),
              std::string::npos)
        << nested.err;
    EXPECT_NE(nested.exit_code, 0);
}

// Where libarchive cannot be loaded (here the loader finds a file of its
// name that is no library first), a bundle is refused with what is missing,
// and the logs given beside it are read as ever.
TEST_F(BundleTest, RefusesABundleWhereLibarchiveCannotBeLoaded) {
    const std::string library(kArchiveLibraryName);
    std::filesystem::create_directory(path("no-archive"));
    write_file(path("no-archive/" + library), "not a library");
    const std::vector<std::string> environment = {"LD_LIBRARY_PATH=" + path("no-archive")};
    write_file(path("case.tar.gz"), pack(Packing::kTarGzip, {{"System.evtx", evtx_}}));
    write_file(path("System.evtx"), evtx_);

    const ToolRun alone = run({path("System.evtx")});
    ASSERT_EQ(alone.exit_code, 0) << alone.err;
    EXPECT_EQ(run({path("System.evtx")}, {}, {}, environment).out, alone.out);

    const ToolRun both = run({path("case.tar.gz"), path("System.evtx")}, {}, {}, environment);
    EXPECT_EQ(both.exit_code, 1) << both.err;
    EXPECT_NE(
        both.err.find("zivirozo: " + path("case.tar.gz") + ": cannot open the bundle: " + library +
                      ", which opens bundles, cannot be loaded (" + path("no-archive/" + library)),
        std::string::npos)
        << both.err;
    EXPECT_NE(both.err.find("install Debian's libarchive13, or unpack the bundle"),
              std::string::npos)
        << both.err;
    EXPECT_TRUE(both.out.ends_with(alone.out)) << both.out;

    // The same bundle opens where the loader finds libarchive.
    const ToolRun opened = run({"-q", path("case.tar.gz")});
    EXPECT_EQ(opened.exit_code, 0) << opened.err;
}

// A bundle that unpacks far beyond its size is refused once past the limits,
// before it is all unpacked.
TEST(BundleLimits, RefuseABundleThatExpandsWithoutEnd) {
    class Visitor final : public BundleVisitor {
      public:
        void member(std::string_view, ByteSource& source) override {
            std::vector<std::uint8_t> block(1 << 16);
            for (std::uint64_t at = 0;; at += block.size()) {
                const std::size_t got = source.read_at(at, block);
                read += got;
                if (got < block.size()) break;
            }
            error = source.error();
        }
        void problem(std::string_view, std::string_view what) override { problems += what; }
        std::uint64_t read = 0;
        std::string problems;
        std::string error;
    };
    // A log's signature, then nothing: zeros unpack a thousand times their size.
    std::string log(32 << 20, '\0');
    log.replace(0, 8, std::string("ElfFile\0", 8));
    const std::string zeros = pack(Packing::kGzip, {{"", log}});
    for (const auto& [limits, why] : std::vector<std::pair<BundleLimits, std::string>>{
             {{std::uint64_t{1} << 20, 100000, std::uint64_t{1} << 40}, "more than 0 GiB"},
             {{std::uint64_t{1} << 40, 100, std::uint64_t{1} << 20},
              "more than 100 times its size"}}) {
        MemorySource input(
            std::span(reinterpret_cast<const std::uint8_t*>(zeros.data()), zeros.size()));
        Visitor visitor;
        read_bundle("zeros.gz", input, visitor, limits);
        EXPECT_LT(visitor.read, std::uint64_t{4} << 20);
        EXPECT_GT(visitor.read, 0u) << visitor.problems;
        EXPECT_NE(visitor.error.find("refused: it unpacks to " + why), std::string::npos)
            << visitor.error;
    }
}

TEST_F(ToolTest, SaysWhatAnInputThatIsNoLogSeemsToBe) {
    struct Case {
        std::string name, bytes, seems;
    };
    const std::vector<Case> cases = {
        {"notes.txt", "Some notes about the case\r\n", ": it looks like a text file"},
        {"report.pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", ": it looks like a PDF document"},
        {"tool.exe", std::string("MZ\x90\0\x03\0\0\0", 8),
         ": it looks like a Windows program or library"},
        {"noise.bin", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), ""},
    };
    for (const Case& test : cases) {
        write_file(path(test.name), test.bytes);
        const ToolRun run = this->run({"-q", path(test.name)});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err, "zivirozo: " + path(test.name) +
                               ": offset 0x0: not an event log (.evtx, .evt) nor ANSI event log "
                               "records" +
                               test.seems + "\n");
    }
}

}  // namespace
}  // namespace zivirozo::logs::testing

// The metrics file for node_exporter's textfile collector: when it is written, and that it
// is replaced as a whole.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "monitor/metrics_file_writer.h"
#include "support/file_bytes.h"
#include "support/temp_program_folder.h"

namespace halvera {
namespace {

using std::chrono::seconds;
using Clock = MetricsFileWriter::Clock;

TEST(MetricsFileWriter, WritesAfterEachRunAndOtherwiseEveryInterval) {
    const Clock::time_point start{};
    const struct {
        const char* what;
        seconds after;            // since the last write
        std::uint64_t runsEnded;  // the last write saw 3
        bool due;
    } cases[] = {
        {"nothing new", seconds(1), 3, false},
        {"just short of the interval", seconds(9), 3, false},
        {"the interval passed", seconds(10), 3, true},
        {"a run ended", seconds(1), 4, true},
        {"a run ended at once", seconds(0), 4, true},
    };
    test::TempProgramFolder folder;
    for (const auto& c : cases) {
        MetricsFileWriter writer(folder.Path() / "halvera.prom");
        EXPECT_TRUE(writer.Due(start, 0)) << "the first write is due at once";
        ASSERT_TRUE(writer.Write("a 1\n", start, 3).Replaced());
        EXPECT_EQ(writer.Due(start + c.after, c.runsEnded), c.due) << c.what;
    }
}

TEST(MetricsFileWriter, ReplacesTheWholeFileReadableByTheCollector) {
    test::TempProgramFolder folder;
    const auto path = folder.Path() / "halvera.prom";
    test::WriteBytes(path, std::string(4096, 'x'));
    MetricsFileWriter writer(path);
    ASSERT_TRUE(writer.Write("halvera_nodes{state=\"up\"} 2\n", Clock::now(), 0).Replaced());
    EXPECT_EQ(test::ReadBytes(path), "halvera_nodes{state=\"up\"} 2\n");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // node_exporter runs as a user of its own; the umask may still narrow it.
    EXPECT_EQ(status.st_mode & 0644 & ~0022u, 0644u & ~0022u);
    EXPECT_TRUE(writer.Write("b 1\n", Clock::now(), 0).Replaced());
    EXPECT_EQ(test::ReadBytes(path), "b 1\n");
}

TEST(MetricsFileWriter, AFolderThatIsNotThereFailsAndIsTriedAgainLater) {
    test::TempProgramFolder folder;
    MetricsFileWriter writer(folder.Path() / "missing" / "halvera.prom");
    const Clock::time_point now{};
    EXPECT_FALSE(writer.Write("a 1\n", now, 0).Replaced());
    EXPECT_FALSE(writer.Due(now + seconds(1), 0));
    EXPECT_TRUE(writer.Due(now + seconds(10), 0));
}

}  // namespace
}  // namespace halvera

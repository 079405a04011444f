#include "store/allow_list_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/program_folder.h"
#include "base/text_codec.h"
#include "support/blocked_file.h"
#include "support/file_bytes.h"
#include "support/temp_program_folder.h"

namespace halvera {
namespace {

const MacAddress VRRP_MAC{0x00, 0x00, 0x5E, 0x00, 0x01, 0x01};
const MacAddress HOST_MAC{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};

class AllowListStoreTest : public testing::Test {
  protected:
    AllowListStoreTest() { std::filesystem::create_directories(DbFolder()); }

    test::TempProgramFolder m_folder;
    AllowListStore m_store;
};

TEST(AllowedPairCheck, TypedPairsAreCheckedAsTheEditorAndTheCliCheckThem) {
    struct Case {
        std::string_view address;
        const char* mac;
        const char* refusal;  // empty when accepted
        AllowedPair pair;
    };
    const char* badAddress = "IPアドレスが不正です。";
    const char* badMac = "MACアドレスが不正です。";
    const Case cases[] = {
        {"192.168.0.1", "00-00-5E-00-01-01", "", {MakeIp(192, 168, 0, 1), VRRP_MAC}},
        {" 192.168.0.1\t", " 00:00:5e:00:01:01 ", "", {MakeIp(192, 168, 0, 1), VRRP_MAC}},
        {"10.0.0.9", "00-0a-1b-2c-3d-4e", "", {MakeIp(10, 0, 0, 9), HOST_MAC}},
        {"", "00-00-5E-00-01-01", badAddress, {}},
        {"192.168.0", "00-00-5E-00-01-01", badAddress, {}},
        {"192.168.0.256", "00-00-5E-00-01-01", badAddress, {}},
        {"0.0.0.0", "00-00-5E-00-01-01", badAddress, {}},
        {"255.255.255.255", "00-00-5E-00-01-01", badAddress, {}},
        {"224.0.0.18", "00-00-5E-00-01-01", badAddress, {}},
        {"127.0.0.1", "00-00-5E-00-01-01", badAddress, {}},
        {std::string_view("192.168.0.1\0x", 13), "00-00-5E-00-01-01", badAddress, {}},
        {"192.168.0.1", "", badMac, {}},
        {"192.168.0.1", "00-00-5E-00-01", badMac, {}},
        {"192.168.0.1", "00-00-5E-00-01-01-02", badMac, {}},
        {"192.168.0.1", "00-00:5E-00-01-01", badMac, {}},
        {"192.168.0.1", "000-05E-00-01-01", badMac, {}},
        {"192.168.0.1", "00005E000101", badMac, {}},
        {"192.168.0.1", "00-00-5E-00-01-0G", badMac, {}},
        {"192.168.0.1", "00-00-00-00-00-00", badMac, {}},
        {"192.168.0.1", "01-00-5E-00-00-12", badMac, {}},  // a group address
        {"192.168.0.1", "FF-FF-FF-FF-FF-FF", badMac, {}},
    };
    for (const Case& c : cases) {
        AllowedPair pair;
        EXPECT_EQ(CheckAllowedPairText(c.address, c.mac, pair), Sjis(c.refusal))
            << c.address << " " << c.mac;
        EXPECT_EQ(pair, c.pair) << c.address << " " << c.mac;
    }
}

// A file edited by hand: notes, blank lines, a repeated pair, LF and CR LF, a last line
// without its end, and lines that hold no pair, each skipped and named by its number.
TEST_F(AllowListStoreTest, LinesThatHoldNoPairAreSkippedAndNamed) {
    test::WriteBytes(AllowListStore::Path(),
                     "# routers\r\n"                                    // 1
                     "192.168.0.1,00-00-5E-00-01-01\r\n"                // 2
                     "\r\n"                                             // 3
                     "192.168.0.1 00-00-5E-00-01-01\r\n"                // 4 no comma
                     "192.168.0.2,00-00-5E-00-01\n"                     // 5 short MAC
                     "192.168.0.3,00-0a-1b-2c-3d-4e\n"                  // 6
                         + std::string(5000, 'x') + "\r\n" +            // 7
                         Sjis("ルーター,00-00-5E-00-01-01") + "\r\n" +  // 8
                         "192.168.0.1,00:00:5E:00:01:01\r\n"            // 9 the same pair
                         "192.168.0.4,00-00-5E-00-01-04,extra\r\n"      // 10
                         "192.168.0.5,00-00-0C-07-AC-05");              // 11 no line end
    const AllowListRead read = m_store.Read();
    EXPECT_TRUE(read.readable);
    EXPECT_EQ(read.pairs, (std::vector<AllowedPair>{
                              {MakeIp(192, 168, 0, 1), VRRP_MAC},
                              {MakeIp(192, 168, 0, 3), HOST_MAC},
                              {MakeIp(192, 168, 0, 5), {0x00, 0x00, 0x0C, 0x07, 0xAC, 0x05}},
                          }));
    EXPECT_EQ(read.skippedLines, (std::vector<int>{4, 5, 7, 8, 10}));
}

TEST_F(AllowListStoreTest, AChangeKeepsNotesAndSkippedLinesWhereTheyStand) {
    const std::string before =
        "# routers\r\n"
        "192.168.0.1,00-00-5E-00-01-01\n"
        "192.168.0.2,oops\r\n"
        "192.168.0.3,00-0A-1B-2C-3D-4E\r\n";
    test::WriteBytes(AllowListStore::Path(), before);
    const AllowedPair added{MakeIp(192, 168, 0, 9), HOST_MAC};
    EXPECT_EQ(m_store.Add(added).outcome, AllowListChange::DONE);
    EXPECT_EQ(m_store.Delete({MakeIp(192, 168, 0, 1), VRRP_MAC}).outcome, AllowListChange::DONE);
    EXPECT_EQ(test::ReadBytes(AllowListStore::Path()),
              "# routers\r\n"
              "192.168.0.2,oops\r\n"
              "192.168.0.3,00-0A-1B-2C-3D-4E\r\n"
              "192.168.0.9,00-0A-1B-2C-3D-4E\r\n");
    EXPECT_EQ(m_store.Replace({}).outcome, AllowListChange::DONE);
    EXPECT_EQ(test::ReadBytes(AllowListStore::Path()), "# routers\r\n192.168.0.2,oops\r\n");
}

TEST_F(AllowListStoreTest, AddingAListedPairOrDeletingAnUnlistedOneIsRefusedAndChangesNothing) {
    const AllowedPair listed{MakeIp(192, 168, 0, 1), VRRP_MAC};
    ASSERT_EQ(m_store.Add(listed).outcome, AllowListChange::DONE);
    const std::string before = test::ReadBytes(AllowListStore::Path());
    EXPECT_EQ(before, "192.168.0.1,00-00-5E-00-01-01\r\n");

    const AllowListChange again = m_store.Add(listed);
    EXPECT_EQ(again.outcome, AllowListChange::REFUSED);
    EXPECT_EQ(again.message, Sjis("登録済みのIPアドレスとMACアドレスの組です。"));
    const AllowListChange missing = m_store.Delete({MakeIp(192, 168, 0, 1), HOST_MAC});
    EXPECT_EQ(missing.outcome, AllowListChange::REFUSED);
    EXPECT_EQ(missing.message, Sjis("登録されていないIPアドレスとMACアドレスの組です。"));
    EXPECT_EQ(test::ReadBytes(AllowListStore::Path()), before);
}

TEST_F(AllowListStoreTest, AMissingFileIsAnEmptyListAndAnUnreadableOneFailsEveryChange) {
    EXPECT_TRUE(m_store.Read().readable);
    EXPECT_TRUE(m_store.Read().pairs.empty());

    test::BlockedFile blocked(AllowListStore::Path());
    EXPECT_FALSE(m_store.Read().readable);
    const AllowedPair pair{MakeIp(192, 168, 0, 1), VRRP_MAC};
    for (const AllowListChange& change :
         {m_store.Add(pair), m_store.Delete(pair), m_store.Replace({pair})}) {
        EXPECT_EQ(change.outcome, AllowListChange::FAILED);
        EXPECT_EQ(change.message, Sjis("ArpAllowDB Access Error。"));
    }
    EXPECT_TRUE(std::filesystem::is_directory(AllowListStore::Path()));
}

}  // namespace
}  // namespace halvera

/*
 * Checks, with real files in a temporary folder made anew for each test, that paths are compared
 * by the file they reach and not by their spelling, and that a path reaching nothing matches
 * nothing.
 */
#include "common/FileIdentity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class FileIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("fw-identity-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A killed run may have left this folder, and making a link throws if its name is already
        // taken.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "a.bmp") << "a";
        std::ofstream(dir_ / "b.bmp") << "b";
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string P(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(FileIdentityTest, EveryNameOfOneFileIsThatFile) {
    fs::create_symlink(dir_ / "a.bmp", dir_ / "link.bmp");
    fs::create_hard_link(dir_ / "a.bmp", dir_ / "hard.bmp");
    // Joining paths does not normalise them, so the "." stays and the string differs from
    // P("a.bmp").
    const std::string dotted = (dir_ / "." / "a.bmp").string();
    for (const std::string& name : {P("a.bmp"), dotted, P("link.bmp"), P("hard.bmp")}) {
        EXPECT_TRUE(SameFile(P("a.bmp"), name)) << name;
    }
    EXPECT_FALSE(SameFile(P("a.bmp"), P("b.bmp")));
}

TEST_F(FileIdentityTest, AMissingNameIsNoFile) {
    EXPECT_FALSE(FileIdentity(P("none.avi")));
    // Equal strings are not enough: the file must exist.
    EXPECT_FALSE(SameFile(P("none.avi"), P("none.avi")));
    EXPECT_FALSE(FileIdentity(""));
}

TEST_F(FileIdentityTest, FindsTheFirstInputThatIsTheOutput) {
    fs::create_symlink(dir_ / "b.bmp", dir_ / "out.avi");
    // The link reaches b.bmp, which is at 1 and 2; the lower index is returned.
    EXPECT_EQ(FindOutputAmongInputs(P("out.avi"), {P("a.bmp"), P("b.bmp"), P("b.bmp")}),
              std::optional<std::size_t>(1));
    EXPECT_EQ(FindOutputAmongInputs(P("a.bmp"), {P("b.bmp")}), std::nullopt);
    // new.avi does not exist yet, so even the same name at index 1 is no match.
    EXPECT_EQ(FindOutputAmongInputs(P("new.avi"), {P("a.bmp"), P("new.avi")}), std::nullopt);
}

} // namespace

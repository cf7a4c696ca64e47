// Every kept input in cases/<target>/ goes through that target's body and must come out
// clean: no crash, no sanitizer report, no broken promise. Inputs in cases/<target>/open/ are
// findings in code not yet mended; they run only when disabled tests are asked for
// (--gtest_also_run_disabled_tests), and move up one folder once their fault is fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "FuzzTargets.h"

namespace {

namespace fs = std::filesystem;

struct TFuzzCase {
    std::string Target;
    fs::path File;
};

void PrintTo(const TFuzzCase& c, std::ostream* os) {
    *os << c.Target << ": " << c.File.string();
}

// The kept inputs of every target, or its open findings; sorted, so names stay stable.
std::vector<TFuzzCase> Cases(bool open) {
    std::vector<TFuzzCase> cases;
    for (const TFuzzTarget& target : FuzzTargets()) {
        fs::path dir = fs::path(FW_FUZZ_CASES) / target.Name;
        if (open) {
            dir /= "open";
        }
        std::error_code ec;
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.' &&
                entry.path().extension() != ".md") {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            cases.push_back({target.Name, file});
        }
    }
    return cases;
}

std::string CaseName(const testing::TestParamInfo<TFuzzCase>& info) {
    std::string name = info.param.Target + "_" + info.param.File.filename().string();
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

std::vector<std::uint8_t> ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a body on bytes held in an allocation of their exact size, as libFuzzer gives them, so
// that a read past the input is caught here too.
std::string RunBody(const TFuzzTarget& target, const std::vector<std::uint8_t>& bytes) {
    auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return target.Body(copy.get(), bytes.size());
}

// The process's peak resident memory so far, in KiB.
long PeakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// What one input may add to the peak: the fuzzers stop an input at 2 GiB in all, and none of
// these inputs is more than a few KiB.
constexpr long MaxPeakGrowthKiB = 1024 * 1024;

class FuzzCase : public testing::TestWithParam<TFuzzCase> {};

TEST_P(FuzzCase, RunsClean) {
    const TFuzzTarget* target = FindFuzzTarget(GetParam().Target);
    ASSERT_NE(target, nullptr);
    const std::vector<std::uint8_t> input = ReadAll(GetParam().File);
    const long before = PeakMemoryKiB();
    EXPECT_EQ(RunBody(*target, input), "");
    EXPECT_LE(PeakMemoryKiB() - before, MaxPeakGrowthKiB) << "KiB more at the peak";
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzCase, testing::ValuesIn(Cases(false)), CaseName);
INSTANTIATE_TEST_SUITE_P(DISABLED_Open, FuzzCase, testing::ValuesIn(Cases(true)), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzCase);

// A folder whose name is no target's would keep its inputs out of every run.
TEST(FuzzCases, EveryFolderNamesATarget) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(FW_FUZZ_CASES, ec)) {
        if (entry.is_directory()) {
            EXPECT_NE(FindFuzzTarget(entry.path().filename().string()), nullptr) << entry.path();
        }
    }
    EXPECT_FALSE(ec) << ec.message();
}

// The BMP corpus through the targets that read bitmaps: the promises the bodies check hold for
// real files as well as for the fuzzer's.
class BitmapTargetCorpus : public testing::TestWithParam<std::string> {};

TEST_P(BitmapTargetCorpus, EveryCorpusFileRunsClean) {
    const fs::path suite = fs::path(FW_TESTDATA) / "bmpsuite";
    if (!fs::is_directory(suite)) {
        FAIL() << "BMP corpus not found at " << suite;
    }
    const TFuzzTarget* target = FindFuzzTarget(GetParam());
    ASSERT_NE(target, nullptr);
    int files = 0;
    for (const char* group : {"g", "q", "b", "x"}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(suite / group, ec)) {
            if (entry.path().extension() == ".bmp") {
                ++files;
                EXPECT_EQ(RunBody(*target, ReadAll(entry.path())), "") << entry.path();
            }
        }
    }
    EXPECT_GT(files, 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, BitmapTargetCorpus,
                         testing::Values("preview", "dibdecoder", "tdib"));

} // namespace

// The batch builder killed in the middle of a build over an earlier file (SIGKILL and SIGTERM,
// of every kind it writes): the earlier file is left byte for byte, and nothing is left beside
// it. The child is run in small slices (stopped and continued) until it has written frames, so
// that it is certainly killed mid-build, however fast the machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;

const std::string Builder = FW_CLI_BINARY;

// Starts the builder with args in folder, its messages going to errPath; stopped at once.
pid_t Start(const std::vector<std::string>& args, const std::string& folder,
            const std::string& errPath) {
    const pid_t pid = ::fork();
    if (pid != 0) {
        int status = 0;
        ::waitpid(pid, &status, WUNTRACED); // stopped before it runs the program
        return pid;
    }
    ::raise(SIGSTOP); // the parent lets it run in slices
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = ::open("/dev/null", O_RDWR);
    if (err < 0 || null < 0 || ::chdir(folder.c_str()) != 0) {
        ::_exit(127);
    }
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(Builder.c_str()));
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(Builder.c_str(), argv.data());
    ::_exit(127);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct TKillCase {
    const char* name;
    const char* extension;
    std::vector<std::string> options;
    int signal;
};

std::vector<TKillCase> KillCases() {
    std::vector<TKillCase> cases;
    const struct {
        const char* name;
        const char* extension;
        std::vector<std::string> options;
    } kinds[] = {{"Avi", "avi", {}},
                 {"AviMotionJpeg", "avi", {"-c", "MJPG", "-j", "1"}},
                 {"Mp4", "mp4", {}},
                 {"Gif", "gif", {}},
                 {"Webp", "webp", {}}};
    for (const auto& k : kinds) {
        for (const int sig : {SIGKILL, SIGTERM}) {
            cases.push_back({k.name, k.extension, k.options, sig});
        }
    }
    return cases;
}

void PrintTo(const TKillCase& c, std::ostream* os) {
    *os << c.name << (c.signal == SIGKILL ? " killed" : " terminated");
}

class KillBuild : public ::testing::TestWithParam<TKillCase> {};

TEST_P(KillBuild, LeavesTheEarlierFileAsItWasAndNothingBesideIt) {
    const TKillCase& c = GetParam();
    TTempDir dir;
    TTempDir logs;
    std::vector<std::string> frames;
    for (uint8_t i = 0; i < 4; ++i) {
        TBmpShape s;
        s.width = 160;
        s.height = 120;
        s.seed = static_cast<uint8_t>(i * 40 + 1);
        frames.push_back("f" + std::to_string(i) + ".bmp");
        WriteBytes(dir.File(frames.back()), MakeBmp(s));
    }
    {
        std::ofstream list(dir.File("many.lst"), std::ios::binary);
        for (int i = 0; i < 3000; ++i) {
            list << frames[static_cast<size_t>(i % 4)] << "\r\n";
        }
    }
    const std::string out = std::string("old.") + c.extension;
    // The earlier file: a movie of the same kind, made by the builder itself.
    {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-q", "-o", out, frames[0], frames[1]});
        const pid_t first = Start(args, dir.Path(), logs.File("first.txt"));
        ::kill(first, SIGCONT);
        int status = 0;
        ::waitpid(first, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << ReadText(logs.File("first.txt"));
    }
    const std::vector<uint8_t> earlier = ReadBytes(dir.File(out));
    ASSERT_FALSE(earlier.empty());
    const std::vector<std::string> before = Names(dir.Path());

    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", out, "many.lst"});
    const std::string log = logs.File("build.txt");
    const pid_t child = Start(args, dir.Path(), log);
    // Run it in slices until it has written a frame and is on the next: mid-build.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool started = false;
    int status = 0;
    while (!started && std::chrono::steady_clock::now() < deadline) {
        ::kill(child, SIGCONT);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ::kill(child, SIGSTOP);
        ::waitpid(child, &status, WUNTRACED);
        if (!WIFSTOPPED(status)) {
            break; // it ended by itself
        }
        started = ReadText(log).find("Working On 3 of 3000") != std::string::npos;
    }
    ASSERT_TRUE(started) << "the build never got going: " << ReadText(log);
    ::kill(child, c.signal);
    ::kill(child, SIGCONT); // a stopped process takes SIGTERM once it runs again
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the build was not killed: " << ReadText(log);
    EXPECT_EQ(WTERMSIG(status), c.signal);

    EXPECT_EQ(WhereTheyDiffer(ReadBytes(dir.File(out)), earlier), "")
        << "the earlier file was touched";
    EXPECT_EQ(Names(dir.Path()), before) << "something was left beside the output";
}

INSTANTIATE_TEST_SUITE_P(Kinds, KillBuild, ::testing::ValuesIn(KillCases()), [](const auto& info) {
    return std::string(info.param.name) + (info.param.signal == SIGKILL ? "Sigkill" : "Sigterm");
});

} // namespace

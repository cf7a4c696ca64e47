// An endless list on standard input: the program, a real child process fed through a pipe for
// as long as it reads, stops at the bound it states with bounded memory, instead of holding
// every name. Without a bound it held 16.8 GB after 41 s.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#include "support/Fixtures.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitizer = true;
#else
constexpr bool AddressSanitizer = false;
#endif
#else
constexpr bool AddressSanitizer = false;
#endif

// Far more than any list the program may hold, fed in pieces: if the program read all of it,
// it did not stop.
constexpr size_t FeedBytes = 512u * 1024 * 1024;
constexpr rlim_t AddressSpace = 1536ull * 1024 * 1024;
// The program's own size with its libraries is well under this; the whole feed is not.
constexpr long MaxPeakKb = 192 * 1024;

struct TFedRun {
    int status = -1; // exit status, 1000 + the signal when killed
    size_t fed = 0;  // bytes the program took before it closed its input
    long peakKb = 0; // the child's peak resident size
    std::string err;
};

// Runs the program with args, standard input a pipe fed with piece over and over until the
// program closes it or FeedBytes went in (an empty piece: closed at once); standard error to a
// file.
TFedRun RunFed(const std::vector<std::string>& args, const std::string& piece) {
    TTempDir io;
    const std::string errPath = io.File("err");
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    std::vector<std::string> all = {FW_CLI_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The address space is limited as in the reproduction, so that a program without a
        // bound fails here instead of taking the machine down; the sanitizer's shadow memory
        // cannot live under such a limit, and there the feed's end shows the fault instead.
        if (!AddressSanitizer) {
            const rlimit limit{AddressSpace, AddressSpace};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        ::dup2(pipeFds[0], 0);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        const int out = ::open("/dev/null", O_WRONLY);
        ::dup2(out, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[0]);
    TFedRun run;
    // The feed, on a thread of its own, until the program stops reading (its end of the pipe
    // is closed: EPIPE, with SIGPIPE ignored).
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    std::string block;
    while (!piece.empty() && block.size() < 65536) {
        block += piece;
    }
    std::thread feeder([&] {
        while (!block.empty() && run.fed < FeedBytes) {
            const ssize_t n = ::write(pipeFds[1], block.data(), block.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            run.fed += static_cast<size_t>(n);
        }
        ::close(pipeFds[1]);
    });
    int st = 0;
    rusage usage{};
    ::wait4(pid, &st, 0, &usage);
    feeder.join();
    ::signal(SIGPIPE, previous);
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : 1000 + WTERMSIG(st);
    run.peakKb = usage.ru_maxrss;
    const std::vector<uint8_t> err = ReadBytes(errPath);
    run.err.assign(err.begin(), err.end());
    return run;
}

struct TEndlessCase {
    const char* name;
    std::string piece; // repeated for ever
    std::string says;  // the whole of standard error
};

void PrintTo(const TEndlessCase& c, std::ostream* os) {
    *os << c.name;
}

class CliEndlessInput : public ::testing::TestWithParam<TEndlessCase> {};

TEST_P(CliEndlessInput, StopsAtItsBoundWithBoundedMemory) {
    TTempDir dir;
    const TFedRun r = RunFed({"-q", "-o", dir.File("y.avi"), "-"}, GetParam().piece);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, GetParam().says);
    EXPECT_LT(r.fed, FeedBytes) << "the program read all that was fed";
    EXPECT_LT(r.peakKb, MaxPeakKb) << "peak resident size " << r.peakKb << " KiB";
    EXPECT_FALSE(std::filesystem::exists(dir.File("y.avi"))) << "nothing was to be built";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliEndlessInput,
    ::testing::Values(
        TEndlessCase{"Names", "f1.bmp\n",
                     "flickwright-build: standard input brings more than 16368 frames, the most a "
                     "frame list holds\n"},
        TEndlessCase{"NamesBetweenEmptyLines", "\r\n\r\nf1.bmp\r",
                     "flickwright-build: standard input brings more than 16368 frames, the most a "
                     "frame list holds\n"},
        TEndlessCase{"OneLineWithoutAnEnd", "frame", "Line too long\n"},
        TEndlessCase{"EmptyLines", "\r\n\n",
                     "flickwright-build: standard input is longer than 64 MiB, more than a list "
                     "of 16368 frames needs\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same bound holds for names from files and the command line together: the one frame too
// many is refused, and one fewer builds.
TEST(CliFrameBound, CountsTheFramesOfEveryInput) {
    TTempDir dir;
    WriteBytes(dir.File("f.bmp"), MakeBmp(TBmpShape{}));
    std::string list;
    for (int i = 0; i < 16367; ++i) {
        list += dir.File("f.bmp") + "\n";
    }
    WriteBytes(dir.File("l.lst"), std::vector<uint8_t>(list.begin(), list.end()));
    const auto run = [&](std::vector<std::string> args) {
        std::vector<std::string> all = {"-q", "-o", dir.File("b.avi"), dir.File("l.lst")};
        all.insert(all.end(), args.begin(), args.end());
        return RunFed(all, "");
    };
    TFedRun r = run({dir.File("f.bmp")});
    EXPECT_EQ(r.status, 0) << r.err;
    r = run({dir.File("f.bmp"), dir.File("f.bmp")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "flickwright-build: " + dir.File("f.bmp") +
                         " brings more than 16368 frames, the most a frame list holds\n");
}

} // namespace

/*
 * Runs a child process with its standard streams bound to files, waits for it to end, then reads
 * the files back into the result. With files rather than pipes, a child that writes a lot cannot
 * block on a full pipe while the parent sits in waitpid.
 */
#include "support/RunProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "support/Fixtures.h"

extern char** environ;

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Dropped(const char* var, const std::vector<std::string>& dropVars) {
    for (const std::string& d : dropVars) {
        // The '=' test makes the whole name match: dropping "PATH" keeps "PATH_X=1".
        if (std::strncmp(var, d.c_str(), d.size()) == 0 && var[d.size()] == '=') {
            return true;
        }
    }
    return false;
}

} // namespace

TRun RunProgram(const std::string& binary, const std::vector<std::string>& args,
                const TRunInput& input) {
    TRun r;
    TTempDir io;
    const std::string inPath = io.File("in");
    const std::string outPath = io.File("out");
    const std::string errPath = io.File("err");
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the child opens the file.
    std::ofstream(inPath, std::ios::binary) << input.stdinText;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0600);
    if (!input.folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, input.folder.c_str());
    }
    std::vector<std::string> all = {binary};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into these strings, so all must not change before the spawn.
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (!Dropped(*e, input.dropVars)) {
            env.push_back(*e);
        }
    }
    env.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), env.data()) == 0) {
        int st = 0;
        ::waitpid(pid, &st, 0);
        // Exit statuses stop at 255, so the offset keeps signals apart: SIGKILL (9) gives 1009.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 1000 + WTERMSIG(st);
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = Slurp(outPath);
    r.err = Slurp(errPath);
    return r;
}

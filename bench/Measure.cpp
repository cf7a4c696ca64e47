// fw-bench-measure [--stdout FILE] -- COMMAND ARGS...: runs the command and prints its wall
// time in seconds and its peak resident memory in KiB, taken from getrusage, as
//   wall=0.412 peak_kib=10432 status=0
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

// Spawns the command through the PATH with this process's environment, waits for it, and reads the
// usage of waited-for children. The wall time therefore includes the spawn itself. The tool
// returns 0 once the command has run, whatever its result, which is only in the printed status; 2
// means wrong usage and 127 a failed spawn.
extern char** environ;

int main(int argc, char** argv) {
    const char* stdoutFile = nullptr;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--stdout") == 0 && i + 1 < argc) {
            stdoutFile = argv[++i];
        }
    }
    if (i + 1 >= argc) {
        std::fprintf(stderr, "usage: %s [--stdout FILE] -- COMMAND ARGS...\n", argv[0]);
        return 2;
    }
    std::vector<char*> cmd(argv + i + 1, argv + argc);
    // The argument list must end with a null pointer.
    cmd.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFile) {
        posix_spawn_file_actions_addopen(&actions, 1, stdoutFile, O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, cmd[0], &actions, nullptr, cmd.data(), environ) != 0) {
        std::perror(cmd[0]);
        return 127;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage ru{};
    // Children count here only after they have been waited for, so this must follow waitpid.
    getrusage(RUSAGE_CHILDREN, &ru);
    // A command ended by signal 9 is printed as 137.
    std::printf("wall=%.3f peak_kib=%ld status=%d\n", wall, ru.ru_maxrss,
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}

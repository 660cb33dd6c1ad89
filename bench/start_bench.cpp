// The program's start, headless: from starting the process until the runner
// answers a line that follows the first frame (`frames 1`), of the title screen
// and of the race, the script coming through a pipe as a driving program would
// send it. The libraries the process has mapped at that moment are a counter:
// a headless run maps no window, display or sound-server library.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>

extern char** environ;

namespace {

/// The shared libraries process `pid` has mapped.
int librariesMapped(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> files;
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string file = line.substr(slash);
        if (file.find(".so") != std::string::npos) files.insert(file);
    }
    return static_cast<int>(files.size());
}

void startTo(benchmark::State& state, const std::string& script) {
    signal(SIGPIPE, SIG_IGN);
    int libraries = 0;
    for (auto _ : state) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {REVDUEL_PROGRAM, "--headless", "--script", "-", nullptr};
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const int spawned =
            posix_spawn(&pid, REVDUEL_PROGRAM, &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        if (spawned != 0) {
            state.SkipWithError("cannot start the program");
            return;
        }
        const std::string lines = script + "say ready\n";
        bool ready = write(in[1], lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
        std::string heard;
        char buffer[256];
        while (ready && heard.find("ready\n") == std::string::npos) {
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) ready = false;
            else heard.append(buffer, static_cast<std::size_t>(n));
        }
        const auto answered = std::chrono::steady_clock::now();
        libraries = librariesMapped(pid);
        close(in[1]);
        while (read(out[0], buffer, sizeof buffer) > 0) {
        }
        close(out[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!ready || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program did not answer, or failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(answered - start).count());
    }
    state.counters["libraries"] = libraries;
}

void BM_HeadlessStartToFirstFrame(benchmark::State& state) { startTo(state, "frames 1\n"); }
void BM_HeadlessStartToFirstRaceFrame(benchmark::State& state) { startTo(state, "load race\nframes 1\n"); }
// Medians of repeated runs: a shared machine's stalls land in the mean.
BENCHMARK(BM_HeadlessStartToFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_HeadlessStartToFirstRaceFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

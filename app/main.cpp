// revduel: the program. The game in a window, or headless: a script, the demo
// play-through or the monkey, optionally drawn to a screenshot.
//
// Exit status: 0 the run went through; 1 it went wrong while running (standard
// output or an output file could not be written, or the monkey met an engine
// error); 2 bad input (an argument, a script line, a file named that cannot be
// used), always with one line on standard error; 128 + N when signal N
// (SIGINT, SIGTERM) stopped the run, its outputs finalised.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

#include "app/log.h"
#include "runner/monkey.h"
#include "runner/options.h"
#include "runner/runner.h"
#include "runner/wav.h"
#if REVDUEL_SDL_MAIN
// Where SDL starts the program (a phone's activity calls SDL_main), its header
// renames main to that.
#include <SDL_main.h>
#endif
#if REVDUEL_DESKTOP
#include "app/frontend.h"
#include "render/observer.h"
#endif
#include "engine/engine.h"
#include "fileio/input.h"
#include "fileio/interrupt.h"
#include "fileio/output.h"
#include "scenes/scenes.h"
#include "sounddesign/library.h"

#if defined(__SANITIZE_ADDRESS__) && defined(REVDUEL_LSAN_SUPPRESSIONS)
// The sanitizer build's leak check skips the OpenGL driver's allocations (the
// file says which), so that the program's status is its own.
extern "C" const char* __lsan_default_options() { return "suppressions=" REVDUEL_LSAN_SUPPRESSIONS; }
#endif

namespace {

/// What a recording's last line says about a run stopped between frames (the window's alone).
[[maybe_unused]] std::string stopReason() {
    const int signal = rd::fileio::interruptSignal();
    return signal ? "interrupted by " + rd::fileio::signalName(signal)
                  : "stopped: an output could not be written";
}

/// Reads what `from` has, flushing `answers` before each wait for more.
class AnswersBeforeReading : public std::streambuf {
public:
    AnswersBeforeReading(std::streambuf& from, std::ostream& answers) : from_(from), answers_(answers) {}

protected:
    int_type underflow() override {
        answers_.flush();
        if (traits_type::eq_int_type(from_.sgetc(), traits_type::eof())) return traits_type::eof();
        // What that read brought, and no more: asking for more would wait.
        const std::streamsize n =
            from_.sgetn(buffer_, std::clamp<std::streamsize>(from_.in_avail(), 1, kSize));
        setg(buffer_, buffer_, buffer_ + n);
        return traits_type::to_int_type(buffer_[0]);
    }

private:
    static constexpr std::streamsize kSize = 4096;
    std::streambuf& from_;
    std::ostream& answers_;
    char buffer_[kSize];
};

/// A bad argument: one line, exit status 2.
int refuse(const std::string& message) {
    rd::programLog() << "revduel: " << rd::escapeForLog(message) << '\n';
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
#if REVDUEL_SDL_LOG
    // Standard error goes nowhere on a phone: the system's log instead.
    rd::programLogSink().setSink(&rd::desk::logThroughSdl);
#endif
    rd::ProgramArgs args;
    if (const std::string problem = rd::parseProgramArgs(argc, argv, args); !problem.empty()) {
        // One line: the problem, and where the options are listed.
        return refuse(problem + " (revduel --help lists the options)");
    }
    if (args.help) {
        rd::RunnerCommands table = rd::gameRunnerCommands();
#if REVDUEL_DESKTOP
        rd::desk::addScreenshotCommand(table, nullptr);
#endif
        std::cout << rd::programHelp(table);
        return 0;
    }
    if (args.version) {
        std::cout << rd::programVersion();
        return 0;
    }
    rd::fileio::catchInterrupts();
    rd::RunnerOptions options = args.runner;
    options.stop = rd::fileio::stopRequested;
    const std::string& script = args.script;
    const std::string& wav = args.wav;
#if !REVDUEL_SNDFILE
    if (!wav.empty()) return refuse("--wav: this build writes no sound files (no libsndfile)");
#endif
#if !REVDUEL_DESKTOP
    // A build without the desktop front end has neither a window nor a renderer.
    if (!args.screenshot.empty())
        return refuse("--screenshot: this build draws nothing (no desktop front end)");
    if (!args.record.empty() || !args.events.empty())
        return refuse(std::string(args.record.empty() ? "--events" : "--record") +
                      ": this build has no window (no desktop front end)");
#endif

    // Every file named on the command line is checked before anything is
    // written, so a bad argument leaves nothing behind: what the run reads,
    // then each output against those and against each other, then each
    // output's temporary file is made.
    rd::fileio::FilePlan plan;
    std::unique_ptr<rd::fileio::InputFile> scriptInput;
    std::string problem;
    if (script == "-") {
        scriptInput = rd::fileio::InputFile::adopt(0, problem);
        if (!scriptInput) return refuse("--script -: standard input " + problem);
        plan.addInputDescriptor("--script", 0);
    } else if (!script.empty()) {
        scriptInput = rd::fileio::InputFile::open(script, problem);
        if (!scriptInput) return refuse("--script " + script + ": " + problem);
        plan.addInput("--script", script);
        options.baseDir = std::filesystem::path(script).parent_path().string();
    }
    if (!args.events.empty()) plan.addInput("--events", args.events);
    const std::string clipFolder = args.monkeyLog.empty() ? "" : args.monkeyLog + ".clips";
    struct Output {
        const char* option;
        const std::string& path;
        std::unique_ptr<rd::fileio::OutputFile> file;
    };
    Output monkeyLog{"--monkey-log", args.monkeyLog, nullptr}, wavFile{"--wav", wav, nullptr},
        screenshot{"--screenshot", args.screenshot, nullptr}, record{"--record", args.record, nullptr};
    Output* outputs[] = {&monkeyLog, &wavFile, &screenshot, &record};
    for (Output* o : outputs) {
        if (o->path.empty()) continue;
        if (problem = plan.addOutput(o->option, o->path); !problem.empty())
            return refuse(std::string(o->option) + ' ' + o->path + ": " + problem);
        if (o == &monkeyLog) {
            if (problem = plan.addOutputFolder("--monkey-log", clipFolder); !problem.empty())
                return refuse("--monkey-log " + o->path + ": its folder " + clipFolder + ' ' + problem);
        }
    }
    for (Output* o : outputs) {
        if (o->path.empty()) continue;
        o->file = rd::fileio::OutputFile::open(o->path, problem);
        if (!o->file) return refuse(std::string(o->option) + ' ' + o->path + ": " + problem);
    }
    std::unique_ptr<rd::fileio::OutputFolder> clips;
    if (!clipFolder.empty()) {
        clips = rd::fileio::OutputFolder::make(clipFolder, problem);
        if (!clips) return refuse("--monkey-log " + args.monkeyLog + ": " + problem);
    }

#if defined(__linux__)
    // The clips are made on the cores this process may run on (taskset and the
    // like narrow them), one left to the game.
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) rd::setSynthesisCores(CPU_COUNT(&cores));
#endif
#if defined(__GLIBC__)
    // The clips are synthesized on worker threads, whose heaps keep the pages
    // of every scratch buffer: hand those back once they are made.
    rd::whenClipsMade([] { malloc_trim(0); });
    // A fixed threshold for mapping big blocks of their own: left to grow, as
    // it does by default after the first such block is freed, it puts the
    // synthesis's megabyte buffers (a music track's) in the heaps, where the
    // small blocks around them keep their pages resident, about 10 MB at the
    // peak and after it. Lower, the engine loops' scratch would be mapped and
    // unmapped by the hundred, which costs the first race frame more than
    // the few megabytes it saves.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
#endif
    rd::Engine engine(options.seed);
    engine.errors().sink = [](const std::string& line) { rd::programLog() << "error: " << line << '\n'; };
    rd::registerGameScenes(engine);
    // The screen a headless run draws its screenshots on has the shape --size
    // gives, 1080 units high, as the window's screen has.
    engine.screen().setSize(
        std::round(1080.0f * static_cast<float>(args.width) / static_cast<float>(args.height)), 1080);
    // The covered edges in the same units: pixels of --size, 1080 to its height.
    const float perPixel = 1080.0f / static_cast<float>(args.height);
    engine.screen().setSafeArea(
        {static_cast<float>(args.safeArea[0]) * perPixel, static_cast<float>(args.safeArea[1]) * perPixel,
         static_cast<float>(args.safeArea[2]) * perPixel, static_cast<float>(args.safeArea[3]) * perPixel});
    rd::RunnerCommands table = rd::gameRunnerCommands();
#if REVDUEL_DESKTOP
    // What the pictures show of the run's past (the sound lab's trace, the
    // advert's countdown) is noted from the first frame, so that a picture
    // taken late sees it; the front end that draws them is loaded only then.
    rd::gfx::SceneObserver observer;
    observer.attach(engine);
    rd::FrontEndLoader frontEnd(args.width, args.height, args.renderScale, &observer);
    rd::desk::addScreenshotCommand(table, frontEnd.source(), &plan);
#endif
    std::unique_ptr<rd::WavRecording> recording;
    if (wavFile.file) recording = rd::startWavRecording(engine, std::move(wavFile.file));

    int status = -1;
#if REVDUEL_DESKTOP
    if (!args.headless) {
        rd::desk::DesktopOptions window;
        window.width = args.width;
        window.height = args.height;
        window.fullscreen = args.fullscreen;
        window.renderScale = args.renderScale;
        window.record = record.file.get();
        window.recordName = args.record;
        window.stop = rd::fileio::stopRequested;
        window.stopReason = stopReason;
        window.events = args.events;
        std::string why;
        rd::desk::FrontEnd* front = frontEnd.get(why);
        status = front ? front->runWindow(engine, window, options.seed, rd::programLog()) : -1;
        if (status < 0) {
            std::cout << "revduel: " << (front ? "no display to open a window on" : why)
                      << "; running the headless demo play-through.\n";
            if (record.file) record.file->discard();
        }
    }
#else
    if (!args.headless)
        std::cout << "revduel: this build has no window; running the headless demo play-through.\n";
#endif
    if (status >= 0) {
        // The window ran the game.
    } else if (args.monkey) {
        rd::MonkeyOptions monkey = args.monkeyOptions;
        std::unique_ptr<rd::fileio::OutputBuffer> logBuffer;
        std::unique_ptr<std::ostream> logStream;
        if (monkeyLog.file) {
            // The swapped-in recordings go in a folder beside the log, named from it, so that it replays
            // anywhere.
            monkey.clipDir = clips->path();
            monkey.clipDirInScript = std::filesystem::path(clipFolder).filename().string();
            logBuffer = std::make_unique<rd::fileio::OutputBuffer>(*monkeyLog.file);
            logStream = std::make_unique<std::ostream>(logBuffer.get());
        }
        const rd::MonkeyReport report =
            rd::runMonkey(engine, monkey, options, std::cout, rd::programLog(), logStream.get());
        status = report.status;
        // A monkey that could not start has said why; its log would be an empty script.
        if (!report.played && monkeyLog.file) monkeyLog.file->discard();
    } else if (script.empty()) {
        status = rd::runDemo(engine, std::cout, rd::programLog(), options);
    } else {
        // A script on standard input may come from a program waiting for the
        // answers: what the lines so far printed goes out before the next is waited for.
        AnswersBeforeReading answered(*scriptInput, std::cout);
        std::istream in(script == "-" ? static_cast<std::streambuf*>(&answered) : scriptInput.get());
        status = rd::runScript(engine, in, script, std::cout, rd::programLog(), options, table);
    }
    if (scriptInput && !scriptInput->error().empty()) {
        rd::programLog() << "revduel: --script " << rd::escapeForLog(script) << ": " << scriptInput->error()
                         << '\n';
        if (status == 0) status = 2;
    }

    // Every output is finalised, however the run ended: complete under its
    // name, or (when it could not be written) nothing there.
    bool outputFailed = false;
    auto report = [&](const Output& o, const std::string& error) {
        if (error.empty()) return;
        rd::programLog() << "revduel: " << o.option << ' ' << rd::escapeForLog(o.path) << ": " << error
                         << '\n';
        outputFailed = true;
    };
    if (monkeyLog.file && !monkeyLog.file->discarded()) {
        // The clips first: a log whose clips are missing would not replay.
        std::string error = monkeyLog.file->failed() ? monkeyLog.file->error() : clips->commit();
        if (error.empty()) error = monkeyLog.file->commit();
        else monkeyLog.file->discard();
        report(monkeyLog, error);
    }
    if (recording) report(wavFile, recording->finish());
    const int signal = rd::fileio::interruptSignal();
#if REVDUEL_DESKTOP
    if (screenshot.file) {
        if ((status == 0 && !outputFailed) || (signal && status != 2)) {
            std::string png;
            std::string error;
            if (rd::desk::FrontEnd* front = frontEnd.get(error)) error = front->screenshot(engine, png);
            if (error.empty()) {
                screenshot.file->write(png);
                error = screenshot.file->commit();
            } else {
                screenshot.file->discard();
            }
            report(screenshot, error);
        } else {
            screenshot.file->discard();
        }
    }
#endif
    if (record.file) report(record, record.file->commit());
    if (outputFailed && (status == 0 || signal)) status = 1;
    if (signal) {
        rd::programLog() << "interrupted\n";
        // As a shell reports a process its signal ended.
        if (!outputFailed) status = 128 + signal;
    }
    // Output that did not arrive is a failed run, not a quiet success.
    errno = 0;
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (!std::cout || !flushed || std::ferror(stdout)) {
        rd::programLog() << "revduel: standard output: write failed"
                         << (error ? std::string(": ") + std::strerror(error) : std::string()) << '\n';
        if (status == 0) status = 1;
    }
    return status;
}

#pragma once
// The page's sound device: Web Audio, fed from the main thread in blocks. A
// page without cross-origin isolation has no SharedArrayBuffer, so no audio
// thread can pull the mixer as the desktop's does; instead, after every frame
// the mixer's device side renders as many frames as the audio clock has
// played since (keeping a small lead queued), and each block is scheduled as a
// buffer at the exact sample where the last one ends. The browser starts
// sound only after a gesture: start() is called from the first touch, click
// or key. A queue that ran dry before the next block (a frame that took too
// long) is an underrun, counted beside the mixer's own.
#include <vector>

namespace rd {
class Mixer;
}

namespace rd::web {

class WebAudio {
public:
    static constexpr int kRate = 48000;
    /// Sound queued ahead of the audio clock after each frame, in seconds, at
    /// first: room for a few late frames at 60 Hz. Each underrun adds a step,
    /// up to the most, so a slow device trades a little delay for no gaps.
    static constexpr double kLead = 0.085, kLeadStep = 0.025, kMostLead = 0.25;

    WebAudio() = default;
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

    /// Opens the page's audio context and makes `mixer` device driven; false
    /// (and the game silent) where the browser has no Web Audio. Call from
    /// inside a user gesture's event handler.
    bool start(Mixer& mixer);
    bool started() const { return mixer_ != nullptr; }

    /// Renders and queues what the audio clock played since the last call.
    void pump();
    /// Suspends the context (a hidden page) or resumes it.
    void pause(bool paused);
    bool paused() const { return paused_; }

    /// Times the queue ran dry.
    long long underruns() const { return underruns_; }
    /// The lead kept now, in seconds.
    double lead() const { return lead_; }
    /// Frames rendered and queued so far, and the audio clock's time in seconds.
    long long framesQueued() const { return queued_; }
    double clock() const;
    /// The largest sample of the last block queued: what the player hears, not silence.
    float peak() const { return peak_; }

private:
    Mixer* mixer_ = nullptr;
    bool paused_ = false;
    long long underruns_ = 0, queued_ = 0;
    float peak_ = 0;
    double lead_ = kLead;
    std::vector<float> block_;
};

}  // namespace rd::web

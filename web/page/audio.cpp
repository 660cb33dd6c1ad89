#include "web/page/audio.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "engine/mixer.h"

namespace {

// clang-format off
EM_JS(int, revduel_audio_open, (int rate), {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    let ctx;
    try { ctx = new Context({sampleRate: rate, latencyHint: 'interactive'}); }
    catch (e) { ctx = new Context(); }
    Module.revduelAudio = {ctx: ctx, next: 0};
    if (ctx.resume) ctx.resume();
    return 1;
});

// Seconds queued beyond what the clock has played (negative once it ran dry).
EM_JS(double, revduel_audio_ahead, (), {
    const a = Module.revduelAudio;
    return a.next - a.ctx.currentTime;
});

EM_JS(double, revduel_audio_clock, (), {
    const a = Module.revduelAudio;
    return a ? a.ctx.currentTime : 0;
});

// Interleaved stereo floats at `ptr` into a buffer played where the last one
// ends, or a little after now when the queue ran dry.
EM_JS(void, revduel_audio_queue, (const float* ptr, int frames, int rate), {
    const a = Module.revduelAudio;
    const buffer = a.ctx.createBuffer(2, frames, rate);
    const left = buffer.getChannelData(0), right = buffer.getChannelData(1);
    const samples = HEAPF32.subarray(ptr >> 2, (ptr >> 2) + 2 * frames);
    for (let i = 0; i < frames; ++i) {
        left[i] = samples[2 * i];
        right[i] = samples[2 * i + 1];
    }
    const source = a.ctx.createBufferSource();
    source.buffer = buffer;
    source.connect(a.ctx.destination);
    const now = a.ctx.currentTime;
    if (a.next < now) a.next = now + 0.01;
    source.start(a.next);
    a.next += frames / rate;
});

EM_JS(void, revduel_audio_suspend, (int paused), {
    const a = Module.revduelAudio;
    if (!a) return;
    if (paused) a.ctx.suspend(); else a.ctx.resume();
});
// clang-format on

}  // namespace

namespace rd::web {

bool WebAudio::start(Mixer& mixer) {
    if (mixer_) return true;
    if (!revduel_audio_open(kRate)) return false;
    mixer.setDeviceDriven(true);
    mixer.setDeviceIdle(false);
    mixer_ = &mixer;
    return true;
}

double WebAudio::clock() const { return revduel_audio_clock(); }

void WebAudio::pump() {
    if (!mixer_ || paused_) return;
    const double ahead = revduel_audio_ahead();
    // Nothing queued yet is a start, not an underrun.
    if (ahead < 0 && queued_ > 0) {
        ++underruns_;
        lead_ = std::min(lead_ + kLeadStep, kMostLead);
    }
    const double want = lead_ - std::max(ahead, 0.0);
    if (want <= 0) return;
    // Whole mixer blocks, and never more than a quarter second at once (after
    // a long stall the queue starts afresh from now instead of catching up).
    const int block = MixerDevice::kMaxBlock;
    int frames = static_cast<int>(std::ceil(want * kRate / block)) * block;
    frames = std::min(frames, kRate / 4 / block * block);
    block_.resize(static_cast<std::size_t>(2 * frames));
    mixer_->device().render(block_.data(), frames);
    peak_ = 0;
    for (const float v : block_) peak_ = std::max(peak_, std::fabs(v));
    revduel_audio_queue(block_.data(), frames, kRate);
    queued_ += frames;
}

void WebAudio::pause(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (!mixer_) return;
    // While suspended the device side renders nothing; the mixer may let go of
    // samples meanwhile. Resuming tells it first.
    if (!paused) mixer_->setDeviceIdle(false);
    revduel_audio_suspend(paused ? 1 : 0);
    if (paused) mixer_->setDeviceIdle(true);
}

}  // namespace rd::web

#pragma once
// The program's one channel for what it tells whoever runs it (a refusal, an
// engine error, the sound device's line, an interrupted run): whole lines,
// handed one at a time to a sink. Standard error on a desktop; where standard
// error goes nowhere, as on a phone, the system's log.
#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>

namespace rd {

class LineSink : public std::streambuf {
public:
    using Sink = void (*)(const std::string& line);
    static void toStandardError(const std::string& line) {
        const std::string whole = line + '\n';
        std::fwrite(whole.data(), 1, whole.size(), stderr);
    }
    explicit LineSink(Sink sink = &toStandardError) : sink_(sink) {}
    ~LineSink() override {
        if (!line_.empty()) deliver();
    }
    void setSink(Sink sink) { sink_ = sink; }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (c == '\n') deliver();
        else line_ += traits_type::to_char_type(c);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) overflow(traits_type::to_int_type(s[i]));
        return n;
    }

private:
    void deliver() {
        sink_(line_);
        line_.clear();
    }
    Sink sink_;
    std::string line_;
};

/// The program's channel (its sink standard error until set otherwise).
inline LineSink& programLogSink() {
    static LineSink sink;
    return sink;
}
inline std::ostream& programLog() {
    static std::ostream channel(&programLogSink());
    return channel;
}

}  // namespace rd

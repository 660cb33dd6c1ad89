#pragma once
// Reading a file the run was given, with its read errors kept rather than
// thrown or taken for the end of the file.
#include <memory>
#include <streambuf>
#include <string>

namespace rd::fileio {

/// A stream buffer over a file descriptor. A failed read ends the stream, as
/// the end of the file would, and error() says why, so the caller can tell a
/// short script from one that could not be read.
class InputFile : public std::streambuf {
public:
    /// Opens `path`: null and `error` ("is a directory", "cannot open: ...") when it cannot.
    static std::unique_ptr<InputFile> open(const std::string& path, std::string& error);
    /// Reads a descriptor that stays open afterwards (standard input): null
    /// and `error` when it is closed or a directory.
    static std::unique_ptr<InputFile> adopt(int fd, std::string& error);
    ~InputFile() override;

    /// "" or "read failed: Input/output error".
    const std::string& error() const { return error_; }

protected:
    int_type underflow() override;

private:
    InputFile(int fd, bool owned) : fd_(fd), owned_(owned) {}
    int fd_;
    bool owned_;
    std::string error_;
    char buffer_[1 << 14];
};

/// Opens a file to read that must be a regular file: a FIFO, a device or a
/// directory is refused without waiting for a writer. Returns the descriptor,
/// or -1 and `error` ("not a regular file", "cannot open: ...").
int openRegularFile(const std::string& path, std::string& error);

}  // namespace rd::fileio

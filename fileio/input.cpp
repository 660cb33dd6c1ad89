/*
 * Turns paths and descriptors into readable files, refusing directories up front, and feeds their
 * bytes to a stream one buffer at a time. open() and adopt() differ in who closes the descriptor,
 * which the buffer remembers for its destructor. A read error is stored and from then on ends the
 * stream at once.
 */
#include "fileio/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rd::fileio {

std::unique_ptr<InputFile> InputFile::open(const std::string& path, std::string& error) {
    // Not blocking on the open, so that a FIFO without a writer cannot hang
    // the run before its first line; reads block as usual afterwards.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return nullptr;
    }
    // The system opens a directory for reading without complaint, so it has to be refused here.
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = "is a directory";
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::unique_ptr<InputFile>(new InputFile(fd, true));
}

std::unique_ptr<InputFile> InputFile::adopt(int fd, std::string& error) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "cannot be read: it is a directory";
        return nullptr;
    }
    return std::unique_ptr<InputFile>(new InputFile(fd, false));
}

InputFile::~InputFile() {
    if (owned_) ::close(fd_);
}

InputFile::int_type InputFile::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!error_.empty()) return traits_type::eof();
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error_ = std::string("read failed: ") + std::strerror(errno);
            return traits_type::eof();
        }
        // Unlike an error, the end is not remembered: a later call reads again, so a terminal can
        // go on delivering.
        if (n == 0) return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + n);
        return traits_type::to_int_type(*gptr());
    }
}

int openRegularFile(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return -1;
    }
    // The open descriptor is examined, not the path, so the file checked is the very one the
    // caller gets.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "not a regular file";
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace rd::fileio

/*
 * Checks the planned outputs of a run against its inputs and each other, then writes files and
 * folders under temporary names that a commit renames to their targets. FilePlan reduces each path
 * to an identity and compares a new entry with those already stored, so entries are checked in the
 * order they are added. An OutputFile collects bytes in a buffer, flushes them to its descriptor,
 * and ends by commit or discard, both of which set done_. Its first error sticks: later writes do
 * nothing, and commit turns into a discard.
 */
#include "fileio/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "fileio/interrupt.h"
#include "fileio/temporaries.h"

namespace rd::fileio {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBufferBytes = 1 << 16;

std::string reason(int error) { return std::strerror(error); }

/// A name beside `target` that no other run picks: hidden, with the process
/// and a counter in it.
std::string temporaryBeside(const fs::path& target, const char* kind) {
    // The process id separates runs and the counter separates files within one: for out/a.wav,
    // process 42 and counter 0 the name is out/.a.wav.42.0.tmp.
    static std::atomic<unsigned> counter{0};
    const fs::path dir = target.parent_path();
    const std::string name = "." + target.filename().string() + "." + std::to_string(getpid()) + "." +
                             std::to_string(counter++) + kind;
    return (dir.empty() ? fs::path(name) : dir / name).string();
}

/// Where the bytes for `path` end up: through a link to its file, as a shell's
/// redirection would, rather than replacing the link.
fs::path resolvedTarget(const std::string& path) {
    std::error_code ec;
    struct stat link {};
    // lstat looks at the link itself, where stat would already report the file behind it.
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        const fs::path real = fs::canonical(path, ec);
        if (!ec) return real;
    }
    return path;
}

}  // namespace

// --- FilePlan ------------------------------------------------------------------

FilePlan::Entry FilePlan::describe(const std::string& option, const std::string& path) {
    Entry e;
    e.option = option;
    e.path = path;
    // stat follows links, so a link and its file get the same device and inode.
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        e.exists = true;
        e.dev = static_cast<std::uint64_t>(st.st_dev);
        e.ino = static_cast<std::uint64_t>(st.st_ino);
        e.device = S_ISCHR(st.st_mode);
        e.folder = S_ISDIR(st.st_mode);
    }
    std::error_code ec;
    // Resolves the part of the path that exists and appends the rest, so files not yet created can
    // be compared by name.
    fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
    e.full = ec ? path : full.lexically_normal().string();
    return e;
}

std::string FilePlan::clash(const Entry& e) const {
    for (const Entry& other : entries_) {
        // Two inputs may be the same file; a clash needs at least one output.
        if (!e.output && !other.output) continue;
        // Two outputs on /dev/null, or a terminal read and written, do no harm.
        const bool bothDevices = e.device && other.device;
        // Device and inode also catch hard links, whose paths differ; the full path catches two
        // names for a file that does not exist yet.
        const bool sameFile =
            !bothDevices &&
            ((e.exists && other.exists && e.dev == other.dev && e.ino == other.ino) || e.full == other.full);
        if (sameFile) return "is the same file as " + other.option + ' ' + other.path;
        const Entry* folder = other.folder && other.output ? &other : (e.folder && e.output ? &e : nullptr);
        if (folder) {
            const Entry& inside = folder == &other ? e : other;
            // The added slash keeps siblings apart: /a/clips holds /a/clips/x.wav but not
            // /a/clips2/x.wav.
            if (inside.full.rfind(folder->full + '/', 0) == 0)
                return folder == &other ? "lies in the folder " + other.path + " of " + other.option
                                        : "is a folder that would hold " + other.option + ' ' + other.path;
        }
    }
    return "";
}

void FilePlan::addInput(const std::string& option, const std::string& path) {
    entries_.push_back(describe(option, path));
}

void FilePlan::addInputDescriptor(const std::string& option, int fd) {
    Entry e;
    e.option = option;
    e.path = "-";
    // This is no absolute path, so a descriptor is matched by device and inode instead. One that
    // is closed adds no entry.
    e.full = "-";
    struct stat st {};
    if (fstat(fd, &st) != 0) return;
    e.exists = true;
    e.dev = static_cast<std::uint64_t>(st.st_dev);
    e.ino = static_cast<std::uint64_t>(st.st_ino);
    e.device = S_ISCHR(st.st_mode);
    entries_.push_back(e);
}

std::string FilePlan::checkOutput(const std::string& option, const std::string& path) const {
    if (path.empty()) return "needs a file name";
    if (path.back() == '/') return "names a folder, not a file";
    Entry e = describe(option, path);
    if (e.folder) return "is a directory";
    // Set before clash(), which would otherwise take this entry for an input and pass it against
    // every other input.
    e.output = true;
    return clash(e);
}

std::string FilePlan::addOutput(const std::string& option, const std::string& path) {
    if (std::string problem = checkOutput(option, path); !problem.empty()) return problem;
    Entry e = describe(option, path);
    e.output = true;
    entries_.push_back(e);
    return "";
}

std::string FilePlan::addOutputFolder(const std::string& option, const std::string& path) {
    Entry e = describe(option, path);
    if (e.exists && !e.folder) return "is not a folder";
    e.output = true;
    // Set even when the folder does not exist yet, since clash() looks for files inside only where
    // an entry is marked as a folder.
    e.folder = true;
    if (std::string problem = clash(e); !problem.empty()) return problem;
    entries_.push_back(e);
    return "";
}

// --- OutputFile ----------------------------------------------------------------

std::unique_ptr<OutputFile> OutputFile::open(const std::string& path, std::string& error) {
    std::unique_ptr<OutputFile> f(new OutputFile);
    f->target_ = path;
    struct stat st {};
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        error = "is a directory";
        return nullptr;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        // A FIFO without a reader would block the run for ever: refused instead.
        f->fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (f->fd_ < 0) {
            error = "cannot open: " + reason(errno);
            return nullptr;
        }
        // Back to blocking, so a full FIFO makes write() wait for its reader rather than fail with
        // EAGAIN.
        fcntl(f->fd_, F_SETFL, fcntl(f->fd_, F_GETFL) & ~O_NONBLOCK);
        f->direct_ = true;
    } else {
        const fs::path target = resolvedTarget(path);
        // O_EXCL refuses a name that is already taken, and each retry draws a new counter value.
        // Any error other than EEXIST would only repeat, so it ends the loop.
        for (int attempt = 0; attempt < 100 && f->fd_ < 0; ++attempt) {
            f->temporary_ = temporaryBeside(target, ".tmp");
            f->fd_ = ::open(f->temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (f->fd_ < 0 && errno != EEXIST) break;
        }
        if (f->fd_ < 0) {
            error = "cannot create: " + reason(errno);
            return nullptr;
        }
        f->slot_ = registerTemporary(f->temporary_);
        // From here on the target is the file behind a link, so the rename in commit() leaves the
        // link in place.
        f->target_ = target.string();
        // A file written anew keeps the permissions the old one had.
        if (exists) fchmod(f->fd_, st.st_mode & 07777);
    }
    f->buffer_.reserve(kBufferBytes);
    return f;
}

OutputFile::~OutputFile() {
    if (!done_) discard();
}

void OutputFile::fail(const std::string& what, int error) {
    // Later errors are often consequences of the first, so they do not replace it.
    if (error_.empty()) error_ = what + ": " + reason(error);
    requestStop();
}

void OutputFile::write(const void* data, std::size_t bytes) {
    if (done_ || failed()) return;
    written_ += bytes;
    const char* p = static_cast<const char*>(data);
    // With 60000 bytes waiting, 10000 more would pass 65536, so the 60000 go out first and the
    // 10000 are buffered. A block of 65536 or more that does not fit is flushed at once instead of
    // waiting.
    if (buffer_.size() + bytes > kBufferBytes) {
        if (!flush()) return;
        if (bytes >= kBufferBytes) {
            buffer_.assign(p, p + bytes);
            flush();
            return;
        }
    }
    buffer_.insert(buffer_.end(), p, p + bytes);
}

bool OutputFile::flush() {
    if (failed() || done_) return !failed();
    std::size_t at = 0;
    while (at < buffer_.size()) {
        // The system may take only part of the bytes; the loop goes on from where it stopped.
        const ssize_t n = ::write(fd_, buffer_.data() + at, buffer_.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A result of 0 sets no errno, so it is reported as a full disk.
            fail("write failed", n < 0 ? errno : ENOSPC);
            break;
        }
        at += static_cast<std::size_t>(n);
    }
    // Emptied after a failure too: the rest is dropped, not tried again.
    buffer_.clear();
    return !failed();
}

bool OutputFile::writeAt(std::uint64_t offset, const void* data, std::size_t bytes) {
    // The bytes to overwrite may still be in the buffer; flushed later, they would land after the
    // patch instead of under it.
    if (!flush()) return false;
    const char* p = static_cast<const char*>(data);
    std::size_t at = 0;
    while (at < bytes) {
        // pwrite leaves the file position alone, so the next flush still appends at the end.
        // written_ does not count these bytes.
        const ssize_t n = ::pwrite(fd_, p + at, bytes - at, static_cast<off_t>(offset + at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A FIFO cannot go back; that is no failure of what was written.
            if (n < 0 && errno == ESPIPE) return false;
            fail("write failed", n < 0 ? errno : ENOSPC);
            return false;
        }
        at += static_cast<std::size_t>(n);
    }
    return true;
}

void OutputFile::close() {
    // Some file systems report a delayed write error only on close, so the result counts for a
    // temporary file.
    if (fd_ >= 0 && ::close(fd_) != 0 && !direct_) fail("write failed", errno);
    // Makes a second call harmless: a failed commit() closes here and again through discard().
    fd_ = -1;
}

std::string OutputFile::commit() {
    if (done_) return error_;
    flush();
    // Synced before the rename, so that after a crash the target's name does not stand for data
    // that never reached the disk.
    if (!failed() && !direct_ && fsync(fd_) != 0) fail("write failed", errno);
    close();
    if (!failed() && !direct_ && std::rename(temporary_.c_str(), target_.c_str()) != 0)
        fail("cannot rename into place", errno);
    if (failed()) {
        discard();
        return error_;
    }
    // Forgotten only after the rename, so until then the file stays registered for removal if a
    // second signal kills the run.
    forgetTemporary(slot_);
    done_ = true;
    committed_ = true;
    return "";
}

void OutputFile::discard() {
    if (done_) return;
    close();
    // A direct target has no temporary file; what was already written to it stays written.
    if (!direct_ && !temporary_.empty()) ::unlink(temporary_.c_str());
    forgetTemporary(slot_);
    done_ = true;
}

// --- OutputFolder --------------------------------------------------------------

std::unique_ptr<OutputFolder> OutputFolder::make(const std::string& target, std::string& error) {
    std::unique_ptr<OutputFolder> f(new OutputFolder);
    f->target_ = target;
    std::error_code ec;
    if (target.empty()) {
        const fs::path base = fs::temp_directory_path(ec);
        if (ec) {
            error = "no temporary folder: " + ec.message();
            return nullptr;
        }
        // Only the parent of this path is used as the folder; its last part merely goes into the
        // hidden name.
        f->temporary_ = temporaryBeside(base / "revduel-monkey", ".clips");
    } else {
        f->temporary_ = temporaryBeside(resolvedTarget(target), ".tmp");
    }
    if (::mkdir(f->temporary_.c_str(), 0777) != 0) {
        error = "cannot create " + f->temporary_ + ": " + reason(errno);
        return nullptr;
    }
    return f;
}

OutputFolder::~OutputFolder() {
    if (done_) return;
    // With an error code, a failed removal is ignored rather than thrown from the destructor.
    std::error_code ec;
    fs::remove_all(temporary_, ec);
}

std::string OutputFolder::commit() {
    // Without a target there is nothing to rename, and done_ stays false so that the destructor
    // removes the folder.
    if (target_.empty() || done_) return "";
    const fs::path target = resolvedTarget(target_);
    std::error_code ec;
    // The folder a previous run left goes with its files: the new log names only the new ones.
    if (fs::is_directory(fs::symlink_status(target, ec))) fs::remove_all(target, ec);
    // rename() does not replace a folder that still has files in it, so an incomplete removal
    // above is reported here.
    if (std::rename(temporary_.c_str(), target.c_str()) != 0)
        return "cannot rename into place: " + reason(errno);
    done_ = true;
    return "";
}

std::string writeWholeFile(const std::string& path, std::string_view bytes) {
    std::string error;
    auto file = OutputFile::open(path, error);
    if (!file) return error;
    // The result of the write is not looked at here, because commit() returns the first failure.
    file->write(bytes);
    return file->commit();
}

}  // namespace rd::fileio

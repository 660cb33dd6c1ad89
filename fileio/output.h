#pragma once
// One way to write every output file (a WAV rendering, a recording, the
// monkey's log and its clips, a screenshot), so that nothing written is lost
// or half-written:
//
// - Before the run, FilePlan checks each output against what the run reads
//   and what else it writes: not a directory, not the same file as an input or
//   as another output (by device and inode where the file exists, by its full
//   path where it does not), and OutputFile::open creates its temporary file,
//   so that a path that cannot be written is refused before anything runs.
// - The bytes go to a temporary file beside the target (a hidden name in the
//   same folder, so the rename never crosses a file system). Every write is
//   checked; the first failure is kept, asks the run to stop, and leaves
//   nothing under the target's name.
// - commit() flushes, syncs and renames the file into place: the target holds
//   the previous file or the complete new one, never a part.
//
// An existing target that is not a regular file (/dev/null, /dev/full, a
// FIFO) is written directly: there is nothing to rename over a device.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace rd::fileio {

/// What one run reads and writes, checked against each other before the run.
class FilePlan {
public:
    /// A file the run reads, named by the option that names it ("--script").
    void addInput(const std::string& option, const std::string& path);
    /// The file open on a descriptor the run reads (standard input).
    void addInputDescriptor(const std::string& option, int fd);
    /// A file the run writes: "" or why it cannot be ("is a directory", "is
    /// the same file as --script s.rds"); a refused one is not added.
    std::string addOutput(const std::string& option, const std::string& path);
    /// The same checks for a file named during the run (a script's
    /// screenshot), which may be written more than once: it is not added.
    std::string checkOutput(const std::string& option, const std::string& path) const;
    /// A folder the run fills (the monkey's clips): nothing else may be in it.
    std::string addOutputFolder(const std::string& option, const std::string& path);

private:
    struct Entry {
        std::string option, path;
        bool output = false, folder = false, device = false;
        bool exists = false;
        std::uint64_t dev = 0, ino = 0;
        std::string full;  ///< the absolute path, links resolved as far as they exist
    };
    static Entry describe(const std::string& option, const std::string& path);
    std::string clash(const Entry& e) const;
    std::vector<Entry> entries_;
};

class OutputFile {
public:
    /// Opens `path` for writing; null and `error` ("cannot create: ...") when it cannot.
    static std::unique_ptr<OutputFile> open(const std::string& path, std::string& error);
    /// Removes the temporary file unless it was committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Buffered; nothing is written after the first failure.
    void write(const void* data, std::size_t bytes);
    void write(std::string_view text) { write(text.data(), text.size()); }
    /// Hands the buffer to the system: call it where what was written so far
    /// is whole (a frame's lines), so a crash leaves whole lines in the
    /// temporary file. False after a failure.
    bool flush();
    /// Overwrites bytes already written (a header's sizes); flushes first.
    /// False when the file cannot seek (a FIFO) or the write fails.
    bool writeAt(std::uint64_t offset, const void* data, std::size_t bytes);
    /// Flushes, syncs and renames into place: "" or what went wrong (the
    /// temporary file is then removed).
    std::string commit();
    /// Gives up: the temporary file is removed, the target untouched.
    void discard();

    bool failed() const { return !error_.empty(); }
    /// The first failure: "write failed: No space left on device".
    const std::string& error() const { return error_; }
    /// Bytes handed to write() so far.
    std::uint64_t written() const { return written_; }
    const std::string& path() const { return target_; }
    /// True once discarded (or failed and so discarded by commit()).
    bool discarded() const { return done_ && !committed_; }
    /// True when the target is a device or FIFO written directly.
    bool direct() const { return direct_; }

private:
    OutputFile() = default;
    void fail(const std::string& what, int error);
    void close();

    std::string target_, temporary_;
    int fd_ = -1;
    int slot_ = -1;
    bool direct_ = false, done_ = false, committed_ = false;
    std::string error_;
    std::vector<char> buffer_;
    std::uint64_t written_ = 0;
};

/// A folder filled during the run (the monkey's clips), made beside its target
/// under a temporary name and renamed into place by commit(); removed with
/// everything in it unless committed. With an empty target it is a temporary
/// folder of the system's, removed at the end in any case.
class OutputFolder {
public:
    static std::unique_ptr<OutputFolder> make(const std::string& target, std::string& error);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    /// Where its files are written meanwhile.
    const std::string& path() const { return temporary_; }
    /// Replaces the target (and an older folder there) by this one: "" or what went wrong.
    std::string commit();

private:
    OutputFolder() = default;
    std::string target_, temporary_;
    bool done_ = false;
};

/// An OutputFile as a stream: what is put in goes to the file, and a flush
/// of the stream (std::flush) is the file's flush.
class OutputBuffer : public std::streambuf {
public:
    explicit OutputBuffer(OutputFile& file) : file_(file) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        file_.write(&ch, 1);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        file_.write(s, static_cast<std::size_t>(n));
        return n;
    }
    int sync() override { return file_.flush() ? 0 : -1; }

private:
    OutputFile& file_;
};

/// The file's whole contents through an OutputFile, committed: "" or what went wrong.
std::string writeWholeFile(const std::string& path, std::string_view bytes);

}  // namespace rd::fileio

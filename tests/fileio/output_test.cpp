/*
 * Checks against real files which output paths a plan accepts, how a new file takes its target's
 * place, and what a failed open, write or read reports. The output tests work in a Folder of their
 * own, whose entry count shows temporary files. Reasons come back as text, from the plan and from
 * commit as a return value that is empty on success, from open through an error argument. A failed
 * write also raises a stop request shared by the whole process, so the Folder clears it on the way
 * out.
 */
#include "fileio/output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fileio/input.h"
#include "fileio/interrupt.h"

namespace rd::fileio {
namespace {

namespace fs = std::filesystem;

struct Folder {
    // The process id keeps two test processes running at once out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("revduel_fileio_" + std::to_string(getpid()));
    Folder() {
        // A crashed run may have left a folder under the same process id, and its files would
        // upset the entry counts.
        fs::remove_all(dir);
        fs::create_directories(dir / "sub");
        std::ofstream(dir / "script.rds") << "say hi\n";
    }
    ~Folder() {
        fs::remove_all(dir);
        // The write to /dev/full leaves the stop request set, and a later test that expects none
        // would fail.
        resetInterrupts();
    }
    std::string at(const std::string& name) const { return (dir / name).string(); }
    std::string read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    /// Everything in the folder but the fixtures: a temporary file left behind shows here.
    int entries() const {
        int n = 0;
        // Only sub is skipped, so script.rds counts and a fresh folder gives 1.
        for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename() != "sub" ? 1 : 0;
        return n;
    }
};

TEST(FilePlan, AnOutputMayBeNeitherAnInputNorAnotherOutputHoweverItIsNamed) {
    Folder f;
    fs::create_hard_link(f.dir / "script.rds", f.dir / "hard.rds");
    fs::create_symlink(f.dir / "script.rds", f.dir / "link.rds");
    // The result is a path from the working directory with the .. resolved. As out.wav does not
    // exist yet, there is no inode to show that both spellings mean one file.
    const std::string relative = fs::relative(f.dir / "sub" / ".." / "out.wav").string();
    struct Case {
        std::string name, path, problem;
    };
    const Case cases[] = {
        {"the script itself", f.at("script.rds"), "is the same file as --script " + f.at("script.rds")},
        {"a hard link to it", f.at("hard.rds"), "is the same file as --script " + f.at("script.rds")},
        {"a symbolic link to it", f.at("link.rds"), "is the same file as --script " + f.at("script.rds")},
        {"another output not yet made, named another way", relative,
         "is the same file as --wav " + f.at("out.wav")},
        {"a file in the log's clip folder", f.at("log.rds.clips/a.wav"),
         "lies in the folder " + f.at("log.rds.clips") + " of --monkey-log"},
        {"a directory", f.at("sub"), "is a directory"},
        {"a name ending in a slash", f.at("new/"), "names a folder, not a file"},
        {"a device written twice", "/dev/null", ""},
        {"a file of its own", f.at("shot.png"), ""},
    };
    // The claims come before the checks, because a problem names the option that already holds the
    // path. The clip folder is not made on disk, so a.wav is judged by its path alone.
    FilePlan plan;
    plan.addInput("--script", f.at("script.rds"));
    ASSERT_EQ(plan.addOutput("--wav", f.at("out.wav")), "");
    ASSERT_EQ(plan.addOutputFolder("--monkey-log", f.at("log.rds.clips")), "");
    ASSERT_EQ(plan.addOutput("--record", "/dev/null"), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plan.checkOutput("--screenshot", c.path), c.problem);
    }
}

TEST(OutputFile, TheTargetHoldsTheOldFileOrTheWholeNewOneAndNothingIsLeftBeside) {
    Folder f;
    std::ofstream(f.dir / "out.txt") << "old";
    // 0640 differs from the usual 0644 of a new file, so the check after the commit shows that the
    // mode was carried over.
    chmod(f.at("out.txt").c_str(), 0640);
    std::string error;
    auto file = OutputFile::open(f.at("out.txt"), error);
    ASSERT_TRUE(file) << error;
    file->write("new ");
    file->write(std::string(200000, 'x'));  // past the buffer: on disk, but not under the name
    ASSERT_TRUE(file->flush());
    EXPECT_EQ(f.read("out.txt"), "old");
    EXPECT_EQ(f.entries(), 3) << "the script, the old file and the temporary one";
    EXPECT_EQ(file->commit(), "");
    EXPECT_EQ(f.read("out.txt").size(), 200004u);
    EXPECT_EQ(f.entries(), 2);
    struct stat st {};
    stat(f.at("out.txt").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the old file's permissions";

    // Given up: the old file stays and the temporary one goes.
    file = OutputFile::open(f.at("out.txt"), error);
    file->write("half");
    // Destroying the file without a commit is how a write is given up.
    file.reset();
    EXPECT_EQ(f.read("out.txt").size(), 200004u);
    EXPECT_EQ(f.entries(), 2);

    // Through a link: the file it names is replaced, the link stays a link.
    fs::create_symlink(f.dir / "out.txt", f.dir / "link.txt");
    EXPECT_EQ(writeWholeFile(f.at("link.txt"), "linked"), "");
    // Renaming a new file onto the link's own name would have turned the link into a plain file.
    EXPECT_TRUE(fs::is_symlink(f.dir / "link.txt"));
    EXPECT_EQ(f.read("out.txt"), "linked");
}

TEST(OutputFile, AFailureIsOneReasonAndAStopAndLeavesNothing) {
    Folder f;
    std::string error;
    EXPECT_FALSE(OutputFile::open(f.at("no/such/out.wav"), error));
    EXPECT_EQ(error, "cannot create: No such file or directory");
    EXPECT_FALSE(OutputFile::open(f.at("sub"), error));
    EXPECT_EQ(error, "is a directory");
    // A FIFO nobody reads would block the run for ever.
    ASSERT_EQ(mkfifo(f.at("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(OutputFile::open(f.at("fifo"), error));
    EXPECT_EQ(error, "cannot open: No such device or address");

    EXPECT_FALSE(stopRequested());
    auto full = OutputFile::open("/dev/full", error);
    ASSERT_TRUE(full) << error;
    full->write("a line\n");
    // The failure is asked for at the flush, since written bytes may still sit in the buffer until
    // then.
    EXPECT_FALSE(full->flush());
    EXPECT_EQ(full->error(), "write failed: No space left on device");
    EXPECT_TRUE(stopRequested()) << "a run whose output fails stops";
    // A commit after a failed write repeats the first reason instead of reporting success.
    EXPECT_EQ(full->commit(), "write failed: No space left on device");
}

TEST(InputFile, AReadErrorIsKeptAndAFolderOrAClosedDescriptorRefused) {
    std::string error;
    // Reading a process's own memory from its start fails with EIO.
    auto mem = InputFile::open("/proc/self/mem", error);
    ASSERT_TRUE(mem) << error;
    // InputFile serves as the stream's buffer. A failed getline looks the same for a read error as
    // for the end of the input, so only error() tells them apart.
    std::istream in(mem.get());
    std::string line;
    EXPECT_FALSE(std::getline(in, line));
    EXPECT_EQ(mem->error(), "read failed: Input/output error");

    EXPECT_FALSE(InputFile::open("/", error));
    EXPECT_EQ(error, "is a directory");
    EXPECT_FALSE(InputFile::adopt(-1, error));
    EXPECT_EQ(error, "cannot be read: Bad file descriptor");
}

}  // namespace
}  // namespace rd::fileio

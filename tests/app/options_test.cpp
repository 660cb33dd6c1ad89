/*
 * Turns short word lists into ProgramArgs through one helper, compares the values or the problem
 * text that come back, and checks the help text against the option and command tables.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace rd {
namespace {

struct Parsed {
    // Stays empty when the arguments were accepted.
    std::string problem;
    ProgramArgs args;
};

Parsed parse(std::vector<const char*> argv) {
    // argv[0] is by convention the program's own name, so one goes in front; without it the first
    // word under test would take that place.
    argv.insert(argv.begin(), "revduel");
    Parsed p;
    p.problem = parseProgramArgs(static_cast<int>(argv.size()), argv.data(), p.args);
    return p;
}

TEST(ProgramArgs, ValuesFollowTheirOptionEitherAsTheNextWordOrAfterAnEqualsSign) {
    const Parsed a = parse({"--headless", "--seed", "7", "--fps=30", "--script=x.rds", "--wav", "o.wav"});
    EXPECT_EQ(a.problem, "");
    EXPECT_TRUE(a.args.headless);
    EXPECT_EQ(a.args.runner.seed, 7u);
    EXPECT_EQ(a.args.runner.fps, 30);
    EXPECT_EQ(a.args.script, "x.rds");
    EXPECT_EQ(a.args.wav, "o.wav");
    EXPECT_EQ(parse({"--seed=7"}).args.runner.seed, 7u);
    EXPECT_TRUE(parse({"-h"}).args.help);
    EXPECT_TRUE(parse({"--help"}).args.help);
    EXPECT_TRUE(parse({"--version"}).args.version);
}

TEST(ProgramArgs, AWrongArgumentNamesItself) {
    EXPECT_EQ(parse({"--fly"}).problem, "unknown argument --fly");
    EXPECT_EQ(parse({"--seed"}).problem, "--seed needs N");
    EXPECT_EQ(parse({"--seed=x"}).problem, "--seed needs a non-negative integer");
    EXPECT_EQ(parse({"--fps", "0"}).problem, "--fps needs an integer in 1..1000");
    EXPECT_EQ(parse({"--headless=1"}).problem, "--headless takes no value");
}

TEST(ProgramArgs, HelpListsEveryOptionAndEveryRunnerCommand) {
    const std::string help = programHelp();
    // Searching backwards from position 0 can match only at the very start, so this holds only if
    // the help begins with the usage text.
    EXPECT_EQ(help.rfind(programUsage(), 0), 0u);
    for (const ProgramOption& o : programOptions()) EXPECT_NE(help.find(o.name), std::string::npos) << o.name;
    for (const RunnerCommand& c : gameRunnerCommands())
        EXPECT_NE(help.find("  " + c.usage() + "  "), std::string::npos) << c.usage();
}

}  // namespace
}  // namespace rd

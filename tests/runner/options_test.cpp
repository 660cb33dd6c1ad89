/*
 * Checks how parseProgramArgs turns a command line into ProgramArgs or a text that names the
 * problem, and that programHelp leaves out no option and no command. The tests go through parse,
 * which adds the program name and returns the problem and the arguments together. Good lines are
 * checked field by field, bad ones by their exact message, so changing the wording of a message
 * means changing its row here too.
 */
#include "runner/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace rd {
namespace {

// An empty problem means the line was accepted; a test should check that before it relies on args.
struct Parsed {
    std::string problem;
    ProgramArgs args;
};

Parsed parse(std::vector<const char*> argv) {
    // The parser expects the program name first, as main receives it, so {"--seed", "7"} becomes
    // three words. The list is taken by value, so the caller's own stays as it was.
    argv.insert(argv.begin(), "revduel");
    Parsed p;
    p.problem = parseProgramArgs(static_cast<int>(argv.size()), argv.data(), p.args);
    return p;
}

TEST(ProgramArgs, ValuesFollowTheirOptionEitherAsTheNextWordOrAfterAnEqualsSign) {
    // Mixes both ways of giving a value in one line, so reading one option must not swallow the
    // next.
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
    const Parsed safe = parse({"--safe-area", "88,0,40,24"});
    EXPECT_EQ(safe.problem, "");
    // Copied into a vector so that the four numbers, in the order left, top, right, bottom, are
    // compared and printed together.
    EXPECT_EQ(std::vector<int>(safe.args.safeArea, safe.args.safeArea + 4),
              (std::vector<int>{88, 0, 40, 24}));
    // 0 lies outside the range 0.5 to 1 that the option accepts, so it can stand for "not given".
    EXPECT_EQ(parse({}).args.renderScale, 0.0f) << "the default: chosen from the screen";
    EXPECT_EQ(parse({"--render-scale", "0.5"}).args.renderScale, 0.5f);
    EXPECT_EQ(parse({"--render-scale=1"}).args.renderScale, 1.0f);
}

TEST(ProgramArgs, AWrongArgumentNamesItself) {
    struct Case {
        std::vector<const char*> argv;
        const char* problem;
    };
    // Numbers too big for their type, such as 4294967296 for a 32-bit seed, must be refused, not
    // wrapped. nan needs care because a comparison with it is false, so a test for "too small or
    // too big" alone would let it through. 0.49 and 1.01 lie just outside a range whose ends, 0.5
    // and 1, the test above accepts. An escape byte comes back as the visible text \x1b, so a
    // message cannot steer the terminal.
    const Case cases[] = {
        {{"--fly"}, "unknown argument --fly"},
        {{"--fly\x1b[2J"}, "unknown argument --fly\\x1b[2J"},
        {{"--seed"}, "--seed needs N"},
        {{"--seed=x"}, "--seed needs an integer in 0..4294967295"},
        {{"--seed", "99999999999"}, "--seed needs an integer in 0..4294967295"},
        {{"--seed", "-1"}, "--seed needs an integer in 0..4294967295"},
        {{"--fps", "0"}, "--fps needs an integer in 1..1000"},
        {{"--fps", "99999999999999999999"}, "--fps needs an integer in 1..1000"},
        {{"--headless=1"}, "--headless takes no value"},
        {{"--script", ""}, "--script needs a file name or -"},
        {{"--wav="}, "--wav needs a file name"},
        {{"--events", ""}, "--events needs a file name"},
        {{"--events", "e.txt", "--script", "x.rds"},
         "--events plays into the window: it does not go with --headless"},
        {{"--monkey", "4294967296"}, "--monkey needs a seed in 0..4294967295"},
        {{"--monkey", "1", "--minutes", "0"}, "--minutes needs a number of minutes above 0 and at most 1440"},
        {{"--monkey", "1", "--minutes", "nan"},
         "--minutes needs a number of minutes above 0 and at most 1440"},
        {{"--monkey", "1", "--script", "x.rds"}, "--monkey and --script exclude each other"},
        {{"--minutes", "3"}, "--minutes needs --monkey"},
        {{"--monkey-log", "m.rds"}, "--monkey-log needs --monkey"},
        {{"--safe-area", "1,2,3"}, "--safe-area needs four pixel counts L,T,R,B, each 0..4096"},
        {{"--safe-area", "1,2,3,4,5"}, "--safe-area needs four pixel counts L,T,R,B, each 0..4096"},
        {{"--safe-area", "1,-2,3,4"}, "--safe-area needs four pixel counts L,T,R,B, each 0..4096"},
        {{"--render-scale", "0.49"}, "--render-scale needs a number from 0.5 to 1"},
        {{"--render-scale", "1.01"}, "--render-scale needs a number from 0.5 to 1"},
        {{"--render-scale", "0"}, "--render-scale needs a number from 0.5 to 1"},
        {{"--render-scale", "nan"}, "--render-scale needs a number from 0.5 to 1"},
        {{"--render-scale", "0.7x"}, "--render-scale needs a number from 0.5 to 1"},
    };
    // parse works on a copy, so argv[0] is still the option and labels the failing row.
    for (const Case& c : cases) EXPECT_EQ(parse(c.argv).problem, c.problem) << c.argv[0];
    const Parsed monkey = parse({"--monkey", "7", "--minutes", "0.5", "--monkey-log", "m.rds"});
    EXPECT_EQ(monkey.problem, "");
    // --headless was not given here: --monkey switches it on by itself.
    EXPECT_TRUE(monkey.args.monkey && monkey.args.headless);
    EXPECT_EQ(monkey.args.monkeyOptions.seed, 7u);
    EXPECT_EQ(monkey.args.monkeyOptions.minutes, 0.5);
}

TEST(ProgramArgs, HelpListsEveryOptionAndEveryRunnerCommand) {
    RunnerCommands table = gameRunnerCommands();
    // A made-up command shows that the help is built from the table passed in and not from a fixed
    // list.
    table.push_back({"front end word", "ARG", "a command a front end adds", 1, 1, {}});
    const std::string help = programHelp(table);
    EXPECT_EQ(help.rfind(programUsage(), 0), 0u);
    for (const ProgramOption& o : programOptions()) EXPECT_NE(help.find(o.name), std::string::npos) << o.name;
    // The blanks on both sides keep a short usage from being found inside a longer one.
    for (const RunnerCommand& c : table)
        EXPECT_NE(help.find("  " + c.usage() + "  "), std::string::npos) << c.usage();
}

}  // namespace
}  // namespace rd

// The voice builder: the same input gives the same bytes, and it refuses rules whose
// phonemes have no unit.
#include <gtest/gtest.h>

#include "tests/voice/VoiceTestSupport.h"
#include "voice/Inventory.h"

namespace korali::voicetest {
namespace {

namespace fs = std::filesystem;

// Builds the one command line that both tests rely on: build() looks only at its exit status,
// while the refusal test reads what it prints. The builder gets the folders d, l and w under
// `into`, then the rules file and the espeak data path, each in single quotes so that a space does
// not split it.
std::string builderCommand(const fs::path& into, const fs::path& rules) {
    return "'" + program("korali-voice-builder").string() + "' '" + (into / "d").string() + "' '" +
           (into / "l").string() + "' '" + (into / "w").string() + "' '" + rules.string() + "' '" KORALI_ESPEAK_DATA "'";
}

// Runs the builder into a folder; its exit status is 0 on success.
int build(const fs::path& into, const fs::path& rules) {
    // The result is the status of std::system, so callers compare it with 0 only; error output is
    // dropped.
    return std::system((builderCommand(into, rules) + " 2> /dev/null").c_str());
}

fs::path committedRules() { return sourceRoot() / "data" / "difones" / "regras.rgr"; }

TEST(VoiceBuilder, TwoBuildsGiveTheSameBytesAsTheBuildTree) {
    const TempFolder first{"voice"};
    const TempFolder second{"voice"};
    ASSERT_EQ(build(first.path(), committedRules()), 0);
    ASSERT_EQ(build(second.path(), committedRules()), 0);
    for (const char* file : {"DIFONES2.IND", "DIFONES2.DIF"}) {
        EXPECT_EQ(readFile(first.path() / "d" / file), readFile(second.path() / "d" / file)) << file;
        // Two fresh builds could agree with each other and still differ from the voice in the
        // build tree.
        EXPECT_EQ(readFile(first.path() / "d" / file), readFile(diphoneFolder() / file)) << file;
    }
    int clips = 0;
    for (const auto& clip : fs::directory_iterator(first.path() / "l")) {
        const auto name = clip.path().filename();
        EXPECT_EQ(readFile(clip.path()), readFile(second.path() / "l" / name)) << name;
        EXPECT_EQ(readFile(clip.path()), readFile(lettersFolder() / name)) << name;
        ++clips;
    }
    // With an empty folder the loop would compare nothing and pass.
    EXPECT_GT(clips, 200);
}

TEST(VoiceBuilder, RulesWithUnknownPhonemesAreRefused) {
    const TempFolder work{"voice"};
    struct Case {
        const char* rule;
        bool known;
    };
    const Case cases[] = {
        {"(CH)= x|", true},         {"(A~O)=A~w|", true},   {"(T)I= tch|", true},
        {"(E^)=E^|", true},         {"(H)=|", true},        {"; (Q)=q|", true},  // a comment
        {"(Q)= q|", false},         {"(Y)=iy?|", false},    {"(C)=c|", false},
    };
    std::string all;
    for (const Case& c : cases) {
        writeFile(work.path() / "rules.rgr", std::string(c.rule) + "\n");
        EXPECT_EQ(voice::unknownRuleSymbols((work.path() / "rules.rgr").string()).empty(), c.known) << c.rule;
        all += std::string(c.rule) + "\n";
    }
    // An unreadable rules file must not look like one without unknown symbols, which gives an
    // empty result.
    EXPECT_FALSE(voice::unknownRuleSymbols((work.path() / "missing.rgr").string()).empty());
    writeFile(work.path() / "all.rgr", all);
    EXPECT_NE(build(work.path(), work.path() / "all.rgr"), 0);
    // Every offending line is named, so one build shows them all.
    const std::string messages = runCommand(builderCommand(work.path(), work.path() / "all.rgr") + " 2>&1 || true");
    for (const Case& c : cases) {
        // Both sides must match: "(Q)= q|" is found, so false equals its `known`; "(H)=|" must be
        // absent, so true equals true.
        EXPECT_EQ(messages.find(c.rule) == std::string::npos, c.known) << c.rule << " in\n" << messages;
    }
}

}  // namespace
}  // namespace korali::voicetest

// How the system voice tells waiting behind another program from a service that is not
// heard, on a clock of the test's own.
#include <gtest/gtest.h>

#include "sapi/TextWatch.h"

namespace korali {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = TextWatch::Clock;

const Clock::time_point t0 = Clock::time_point{} + seconds(1000);

// A ten-character text at the normal rate: a deadline of 3.5 s from its begin.
constexpr std::size_t kLength = 10;
const Clock::duration kDeadline = TextWatch::estimate(kLength, 0);

TEST(TextWatch, ADeadlineRunsFromTheBeginNeverFromTheTextsBefore) {
  ASSERT_EQ(kDeadline, milliseconds(3500));
  struct Case {
    const char* name;
    Clock::duration begunAfter;  // since handed over
    Clock::duration lookAfter;   // since begun
    Hearing expected;
  };
  for (const Case& c : {Case{"just begun", milliseconds(0), milliseconds(100), Hearing::Speaking},
                        Case{"begun late, behind another program", seconds(25), seconds(3), Hearing::Speaking},
                        Case{"within its deadline", seconds(1), kDeadline - milliseconds(1), Hearing::Speaking},
                        Case{"past its deadline", seconds(1), kDeadline + milliseconds(1), Hearing::Mute}}) {
    TextWatch watch;
    watch.handed(1, kLength, 0, t0);
    watch.begun(1, t0 + c.begunAfter);
    EXPECT_EQ(watch.hearing(t0 + c.begunAfter + c.lookAfter), c.expected) << c.name;
  }
}

TEST(TextWatch, ATextNotBegunWaitsItsTurnUpToTheLimit) {
  struct Case {
    const char* name;
    Clock::duration lookAfter;
    bool ownTextBefore;  // a text of ours was spoken first, ending 20 s after the second was handed
    Hearing expected;
  };
  for (const Case& c : {Case{"behind another program", seconds(29), false, Hearing::Speaking},
                        Case{"too long", seconds(31), false, Hearing::Waited},
                        Case{"its turn came when ours ended", seconds(45), true, Hearing::Speaking},
                        Case{"too long after ours ended", seconds(51), true, Hearing::Waited}}) {
    TextWatch watch;
    if (c.ownTextBefore) {
      watch.handed(1, kLength, 0, t0);
      watch.begun(1, t0);
    }
    watch.handed(2, kLength, 0, t0);
    if (c.ownTextBefore) watch.ended(1, t0 + seconds(20));
    EXPECT_EQ(watch.hearing(t0 + c.lookAfter), c.expected) << c.name;
  }
}

// A long text of ours keeps the next one waiting; that is not the service's silence.
TEST(TextWatch, ATextQueuedBehindOneOfOursBeingSpokenIsNotWaitingTooLong) {
  TextWatch watch;
  watch.handed(1, 2000, 0, t0);
  watch.begun(1, t0);
  watch.handed(2, kLength, 0, t0);
  EXPECT_EQ(watch.hearing(t0 + seconds(200)), Hearing::Speaking);
  EXPECT_EQ(watch.hearing(t0 + TextWatch::estimate(2000, 0) + seconds(1)), Hearing::Mute);
}

TEST(TextWatch, SlowerSpeechGetsLongerDeadlines) {
  EXPECT_GT(TextWatch::estimate(100, -100), TextWatch::estimate(100, 0));
  EXPECT_LT(TextWatch::estimate(100, 100), TextWatch::estimate(100, 0));
  EXPECT_GT(TextWatch::estimate(100, 100), seconds(2));
}

// The service may report a text before its id is known; reports of texts cancelled by a
// stop arrive after the watch forgot them.
TEST(TextWatch, ReportsBeforeTheIdAndAfterAStopAreTakenRightly) {
  TextWatch watch;
  watch.ended(1, t0);
  watch.handed(1, kLength, 0, t0);
  EXPECT_FALSE(watch.outstanding());
  EXPECT_EQ(watch.hearing(t0), Hearing::Idle);

  watch.begun(2, t0);
  watch.handed(2, kLength, 0, t0 + seconds(1));
  EXPECT_EQ(watch.hearing(t0 + kDeadline + milliseconds(1)), Hearing::Mute);  // from the early begin

  watch.forget();
  watch.ended(2, t0 + seconds(5));  // the cancel of the forgotten text
  watch.handed(3, kLength, 0, t0 + seconds(5));
  EXPECT_TRUE(watch.outstanding());
  watch.ended(3, t0 + seconds(6));
  EXPECT_FALSE(watch.outstanding());
}

TEST(TextWatch, TheServiceIsAskedOnlyAfterASecondWithoutASign) {
  TextWatch watch;
  EXPECT_FALSE(watch.askDue(t0 + seconds(10)));  // nothing outstanding
  watch.handed(1, 1000, 0, t0);
  EXPECT_FALSE(watch.askDue(t0 + milliseconds(900)));
  EXPECT_TRUE(watch.askDue(t0 + seconds(1)));
  watch.begun(1, t0 + milliseconds(1500));
  EXPECT_FALSE(watch.askDue(t0 + milliseconds(2000)));
  watch.answered(t0 + seconds(3));
  EXPECT_FALSE(watch.askDue(t0 + milliseconds(3500)));
  EXPECT_TRUE(watch.askDue(t0 + seconds(4)));
}

}  // namespace
}  // namespace korali

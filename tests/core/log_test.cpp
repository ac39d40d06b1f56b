/*
 * Tests for the game log. Each line is stamped with the game clock as minutes, seconds and
 * hundredths. Lines printed while the log is closed are dropped. Fatal entries sit between two
 * banners, long lines are cut, and closing adds a banner. A failed clipboard copy leaves the log
 * open, and each entry is on disk as soon as it is printed. Every test opens the log through
 * APP_InitPaths in the CorePaths fixture and reads it back with Log() or ReadFile.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "core/timing.h"
#include "core_paths.h"

namespace {

using LogFile = CorePaths;

TEST_F(LogFile, LinesAreStampedWithTheGameClock) {
  // Printed before APP_InitPaths opens the log, so it must not appear: the check for "dropped"
  // below covers this line and the one after the close.
  LOG_Print("dropped before the log exists");
  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  // Stamps are minutes.seconds.hundredths: 65.25 s is 1 min 5.25 s, giving "01.05.25", and
  // 779.999939 s rounds to 780 s, which is 13 whole minutes, giving "13.00.00".
  struct Case {
    f32 clock;
    const char* stamp;
  } cases[] = {{0.0f, "00.00.00 : "},        {65.25f, "01.05.25 : "},        {59.99f, "00.59.99 : "},
               // Within 5 ms of a whole minute: that minute, never 60 seconds.
               {59.996f, "01.00.00 : "},     {59.9999962f, "01.00.00 : "}, {779.999939f, "13.00.00 : "},
               {119.996f, "02.00.00 : "}};
  for (const Case& c : cases) {
    g_Time.gameClock = c.clock;
    LOG_Print("at %s", c.stamp);
  }
  // Back to zero so the blank line, the fatal entry and the long line are all stamped "00.00.00 :
  // ", as the later finds expect.
  g_Time.gameClock = 0.0f;
  // The blank line shows up as the "\r\n\r\n" before the fatal entry's stamp. The stamp then
  // stands alone on its line, above the first banner.
  LOG_NewLine();
  LOG_Fatal("bad %d", 7);
  // 600 characters go in, but only 511 come out and no run of 512 exists, so a line's text is cut
  // to 511 characters.
  LOG_Print("%s", std::string(600, 'x').c_str());
  LOG_Close(true);
  LOG_Print("dropped after the close");

  std::string log = Log();
  // Each case yields its stamp, then "at ", then the same stamp again, ended by CR LF.
  for (const Case& c : cases) EXPECT_NE(log.find(std::string(c.stamp) + "at " + c.stamp + "\r\n"), std::string::npos);
  EXPECT_EQ(log.find("dropped"), std::string::npos);
  EXPECT_NE(log.find("\r\n\r\n00.00.00 : \r\n*************************** \\/ FATAL \\/ ***************************\r\n"
                     "bad 7\r\n*************************** /\\ FATAL /\\ ***************************\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("00.00.00 : " + std::string(511, 'x') + "\r\n"), std::string::npos);
  EXPECT_EQ(log.find(std::string(512, 'x')), std::string::npos);
  const std::string closing = "\r\n//---------------------------------------------\r\n// Closing Log\r\n"
                              "//---------------------------------------------\r\n\r\n";
  EXPECT_EQ(log.substr(log.size() - closing.size()), closing);
  // Every LF in the file must follow a CR.
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i] == '\n') {
      ASSERT_EQ(log[i - 1], '\r') << "at " << i;
    }
  }
}

// With no display the copy fails, yet the log stays open. The order before, then "// Log
// Continued", then the failure text shows that the log is resumed under a banner before the
// failure is written.
TEST_F(LogFile, FailedClipboardCopyContinuesTheLog) {
  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  LOG_Print("before the copy");
  EXPECT_FALSE(LOG_CopyToClipboard());  // no display: no clipboard
  EXPECT_TRUE(LOG_IsOpen());
  std::string log = Log();
  size_t before = log.find("before the copy");
  size_t banner = log.find("// Log Continued");
  size_t failure = log.find("Couldn't open clipboard");
  EXPECT_NE(before, std::string::npos);
  EXPECT_LT(before, banner);
  EXPECT_LT(banner, failure);
  EXPECT_NE(failure, std::string::npos);
}

// A run that hangs or crashes must leave every line it printed in the file.
TEST_F(LogFile, EachEntryIsInTheFileAsSoonAsItIsWritten) {
  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  const std::string path = DataDir() + "/Log.txt";
  LOG_Print("first line");
  // ReadFile reads the file itself, not a buffer, so each entry must already be on disk when this
  // line runs.
  EXPECT_NE(ReadFile(path).find("00.00.00 : first line\r\n"), std::string::npos);
  LOG_Fatal("bad thing");
  EXPECT_NE(ReadFile(path).find("bad thing\r\n*************************** /\\ FATAL /\\ ***************************\r\n"),
            std::string::npos);
  LOG_NewLine();
  const std::string log = ReadFile(path);
  // After the blank line the file ends with the closing banner's last '*', its CR LF, and the
  // blank line's CR LF.
  EXPECT_EQ(log.substr(log.size() - 5), "*\r\n\r\n");
}

}  // namespace

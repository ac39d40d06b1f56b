/*
 * Tests the error layer: report links whose query values are URL-encoded, the logging of the
 * browser opener, the once-only bad-resources and fatal paths, and the names given to sound and
 * graphics result codes. Each fixture test first runs the start-up path search so a log exists in
 * the scratch data folder, then reads that log back to see what was reported. The fatal cases run
 * in a child process, because a fatal report leaves quit set and the fatal message marked as
 * shown; the parent then reads the log the child wrote.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/error.h"
#include "core/app.h"
#include "platform/d3d/d3d8.h"
#include "platform/dsound/dsound.h"
#include "graphics/device.h"
#include "core_paths.h"

namespace {

using Errors = CorePaths;

TEST_F(Errors, ReportURLEncodesEveryQueryValue) {
  // Path set-up runs first, as at game start, so reports have a log to go to.
  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  // Saved so the card-name override is undone before later tests.
  const AppHooks saved = g_AppHooks;
  g_AppHooks.cardName = [] { return static_cast<const char*>(CardName); };
  char url[512];
  ERROR_ReportURL("Can't open the log file : LG0", url, sizeof url);
  std::string s = url;
  // Blanks become dashes, the apostrophe becomes %27 and the colon %3A; the card hook's text here
  // gives "No-Card-Found".
  EXPECT_NE(s.find("/Support/Report.htm?Game=Zembricks&Version=1.00.1&Error=Can%27t-open-the-log-file-%3A-LG0"
                   "&Card=No-Card-Found"),
            std::string::npos);
  // Characters that would split the query (&, = and #) are encoded, so the Error value ends at the
  // next real "&".
  ERROR_ReportURL("a&b=c#d", url, sizeof url);
  EXPECT_NE(std::string(url).find("Error=a%26b%3Dc%23d&"), std::string::npos);
  g_AppHooks = saved;
}

TEST_F(Errors, OpenURLLogsTheAddressWithBlanksTurnedToDashes) {
  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  APP_OpenURL("not a web %s", "address");  // refused by the opener: nothing starts
  // Log() closes the log, so the text read back holds everything the open attempt wrote.
  std::string log = Log();
  EXPECT_NE(log.find("Opening URL = \"not-a-web-address\""), std::string::npos);
  EXPECT_NE(log.find("Could not start the web browser"), std::string::npos);
}

TEST_F(Errors, BadResourcesSetsQuitOnce) {
  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  ERROR_BadResources("Illegal Tag : PG01");
  EXPECT_TRUE(g_App.quit);
  // A second bad-resources report after quit is set writes nothing, as the last check shows.
  ERROR_BadResources("Second");
  std::string log = Log();
  EXPECT_NE(log.find("Get Latest Version : Illegal Tag : PG01"), std::string::npos);
  // With no display the message box is skipped and its text logged instead.
  EXPECT_NE(log.find("Message box not shown (no display) : Illegal Tag : PG01"), std::string::npos);
  EXPECT_EQ(log.find("Second"), std::string::npos);
}

using ErrorsDeathTest = CorePaths;

TEST_F(ErrorsDeathTest, FatalReportCarriesTheFirstContextAndIsShownOnce) {
  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  EXPECT_EXIT(
      {
        EXPECT_FALSE(ERROR_Report("SND", "sound %d", 1));
        ERROR_Report("GFX", "graphics");
        bool r = ERROR_Fatal("No Memory : ME0 : Size %d", 100);
        ERROR_Fatal("second fatal");
        LOG_Close(false);
        _exit(!r && g_App.quit && ERROR_FatalShown() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  std::string log = Log();
  EXPECT_NE(log.find("Zembricks Report : sound 1"), std::string::npos);
  // The fatal line names only the first earlier context, SND, and not GFX.
  EXPECT_NE(log.find("Zembricks Report : No Memory : ME0 : Size 100 (Continued : SND)"), std::string::npos);
  // The fatal text is offered to the clipboard; without a display that fails and is logged.
  EXPECT_NE(log.find("Couldn't open clipboard"), std::string::npos);
  EXPECT_EQ(log.find("second fatal"), std::string::npos);
  EXPECT_EQ(log.find("Opening URL"), std::string::npos);  // no display: answered Cancel
}

// A file at the data root sends data to the install folder, where Log.txt is a folder; the fatal
// report of the failed log must not try the log again and loop.
TEST_F(ErrorsDeathTest, FailureToOpenTheLogDoesNotRecurse) {
  WriteFile(data / "share", "x");
  mkdir((install / "Log.txt").c_str(), 0755);  // the log cannot be opened where data falls back
  // The archive file makes this folder the install folder.
  WriteFile(install / "Zembricks.lmo", "x");
  EXPECT_EXIT(
      {
        APP_InitPaths("Zembricks");
        _exit(g_App.quit && ERROR_FatalShown() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Result names come from the layers' own codes, so a log names what really failed.
TEST(ErrorNames, ResultCodesAreNamedAsTheirLayersDefineThem) {
  struct Case {
    i32 code;
    const char* name;
  } cases[] = {
      {DSERR_BADFORMAT, "DSERR_BADFORMAT"},           {DSE_NOTINITIALIZED, "CO_E_NOTINITIALIZED"},
      {DSERR_NODRIVER, "DSERR_NODRIVER"},             {DSERR_ALLOCATED, "DSERR_ALLOCATED"},
      {DSE_INVALIDARG, "E_INVALIDARG"},               {DSE_FAIL, "E_FAIL"},
      {D3D_OK, "D3D_OK"},                             {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
      {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},     {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA"},
      {static_cast<i32>(0x8876086Bu), "D3DERR_INVALIDDEVICE"},
      {static_cast<i32>(0x88780001u), "Unknown (0x88780001)"},
  };
  // Each code maps to the constant name its layer defines; the DSE_ aliases report the general COM
  // names, and a code with no name is printed in hex inside "Unknown (...)".
  for (const Case& c : cases) EXPECT_STREQ(ERROR_DXText(c.code), c.name);
}

}  // namespace

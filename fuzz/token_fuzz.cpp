// Tokenizer and settings readers: the first byte picks the reads, the rest is the text.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/fuzz_dir.h"
#include "core/config.h"
#include "core/files.h"
#include "core/token.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Done once: the scratch folder becomes current and the data home points inside it before the
  // paths are set up, so the settings files written below land in the scratch folder.
  static bool ready = false;
  if (!ready) {
    fuzzdir::Enter();
    setenv("XDG_DATA_HOME", (fuzzdir::Path() + "/share").c_str(), 1);
    APP_InitPaths("Zembricks");
    ready = true;
  }
  if (size == 0) return 0;
  // Bit 0 goes to TOK_OpenText, bit 1 asks for unscrambling, and ops >> 2 picks the first reader
  // in the loop.
  const u8 ops = data[0];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  TOK_OpenText(text.c_str(), ops & 1);
  if (ops & 2) TOK_Unscramble();
  char word[TOK_WORD_SIZE];
  char16_t wide[TOK_WORD_SIZE];
  for (int i = 0; i < 1000; ++i) {
    // Each pass moves one reader on; for example, ops >> 2 = 3 runs Bool, QuotedW and SkipLine,
    // then the default for every later pass. Setting i to 1000 ends the loop once no word or quote
    // is left.
    switch ((ops >> 2) + i) {
      // A word must end inside the buffer, so a length of TOK_WORD_SIZE or more means no
      // terminator was written within it.
      case 0: if (!TOK_Word(word)) i = 1000; else if (strlen(word) >= TOK_WORD_SIZE) abort(); break;
      case 1: TOK_Int(); break;
      case 2: TOK_Float(); break;
      case 3: TOK_Bool(); break;
      case 4: TOK_QuotedW(wide); break;
      case 5: TOK_SkipLine(); break;
      default: TOK_SkipBlanks(true); if (!TOK_QuotedW(nullptr) && !TOK_Word(nullptr)) i = 1000; break;
    }
  }
  TOK_Close();
  if (TOK_FindKeyword(text.c_str(), "GAMEID")) TOK_Word(nullptr);
  TOK_Close();

  // The same text as both settings files.
  const std::string files[] = {PLAT_ToUtf8(APP_DataDir()) + "/Settings.txt",
                               PLAT_ToUtf8(APP_InstallDir()) + "/Config.txt"};
  for (const std::string& path : files) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  CFG_ReadConfig();
  CFG_ReadSettings();
  // Whatever the files hold, the display size read back must stay within 640..8192 by 480..8192.
  if (g_Display.width < 640 || g_Display.width > 8192 || g_Display.height < 480 || g_Display.height > 8192) abort();
  return 0;
}

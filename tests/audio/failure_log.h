// Sound failures run in a fresh child process on the loopback device; the parent reads
// back the lines the sound layer logged.
#pragma once
#include <string>
#include <vector>

#include "support/child_log.h"
#include "support/loopback.h"

struct FailureLogDeathTest : ChildLogDeathTest {
  loopback::Scope scope;

  // The sound layer's own lines and the reports, in order.
  std::vector<std::string> SoundLines() const {
    std::vector<std::string> out;
    for (const std::string& line : LogLines())
      if (line.rfind("SND", 0) == 0 || line.rfind("Zembricks Report : ", 0) == 0) out.push_back(line);
    return out;
  }
};

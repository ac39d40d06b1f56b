// The profile screen (state 3): choose, create and delete player profiles.
#pragma once
#include "core/types.h"

// One frame of the profile screen; true when a profile was chosen.
bool PLR_ProfilePages();
// The delete confirmation is pending (tests).
bool PLR_DeletePending();
// The creation page said the typed name is taken (tests).
bool PLR_NameTakenShown();
void PLR_ResetPages();

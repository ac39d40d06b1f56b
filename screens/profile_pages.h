// The profile screen (state 3): choose, create and delete player profiles.
#pragma once
#include "core/types.h"

// One frame of the profile screen; true when a profile was chosen.
bool PLR_ProfilePages();
// Starts creating a profile (it becomes current); ends it keeping or dropping it, and
// a dropped one leaves no profile current (the page then makes the first current).
void PLR_BeginCreation();
void PLR_EndCreation(bool keep);
// The delete confirmation is pending (tests).
bool PLR_DeletePending();
// The creation page said the typed name is taken by a profile file not loaded (tests).
bool PLR_NameTakenShown();
void PLR_ResetPages();

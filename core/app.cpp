/*
 * Holds the shared run state and hooks, zeroed at start, with every hook null.
 */
#include "core/app.h"

AppState g_App;
AppHooks g_AppHooks;

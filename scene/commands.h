// The command table of the object script language and its handlers; places.
#pragma once
#include "core/maths.h"
#include "core/types.h"

struct ScriptCommand;

const ScriptCommand* SCRIPT_Commands();
// A place word (first letter B, F, G, O, S or V) as a position and, where asked, a
// direction and an up vector; other letters leave the outputs as they are.
void SCRIPT_ResolvePlace(const char* word, Vec3* position, Vec3* dir, Vec3* up);
// The largest of the current object's blue, green and red.
i32 SCRIPT_ColourMax();

void COM_NULL();
void COM_ADD();
void COM_ACTION();
void COM_CAM();
void COM_ELSE();
void COM_NONE();
void COM_EVENT();
void COM_FX();
void COM_GOTO();
void COM_IF();
void COM_KILL();
void COM_LEECH();
void COM_ORIENT();
void COM_ONE();
void COM_OBJ();
void COM_PUP();
void COM_ROU();
void COM_RGB();
void COM_RETURN();
void COM_SET();
void COM_SLEEP();
void COM_SCALE();
void COM_SOUND();
void COM_SWAY();
void COM_TRANSANIM();
void COM_TRANS();
void COM_WAIT();

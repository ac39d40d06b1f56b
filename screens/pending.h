// Placeholders for screen functions whose modules have not landed yet.
#pragma once

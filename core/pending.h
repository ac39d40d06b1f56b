// Placeholders for core functions whose modules have not landed yet.
#pragma once

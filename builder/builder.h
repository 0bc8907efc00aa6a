// The material builder: turns a complete material record into a host
// Standard material with its textures.
#pragma once

#include "max.h"
#include "reader/record.h"

// Each byte times 1/255 in single precision.
Color ColorFromRGB24(RGB24 c);
// Texture channel of a map slot; 1 for anything outside 0 to 7.
int SlotToChannel(int slot);

// Builds the material of a complete record and appends it to MaterialTable.
// Always 1.
int BuildStandardMaterial(const MaterialRecord *record);

// A new host texture for a map or mask of the record; null only for an SXP
// name the host has no procedural texture for, with no wrapper asked for.
// *sxpDataApplied is 1 exactly when SXP data was handed to a procedural
// texture.
Texmap *BuildTexture(const MapParams *params, const MaterialRecord *record, int *sxpDataApplied);
// 1 when the name's extension is ".sxp" in any letter case.
int IsSxpFileName(const char *name);

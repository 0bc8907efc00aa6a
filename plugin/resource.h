// Resource ids of the module, and the maker's texts as the resources show
// them. Only preprocessor definitions: the resource compiler reads it too.
#pragma once

#include "maker.h"

#define IDD_IMPORT_OPTIONS 104

#define IDC_ADD_TO_LIBRARY 1029
#define IDC_NEW_LIBRARY 1030
#define IDC_SCENE_ENTRIES 1034

// The dialog's author line, which the version block repeats as its
// trademarks field.
#define VANTREL_AUTHOR_LINE "by " VANTREL_AUTHOR

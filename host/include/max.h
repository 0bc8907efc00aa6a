// Everything a plug-in sees of the host.
#pragma once

#include "gamma.h"
#include "hoststr.h"
#include "iface.h"
#include "maxtypes.h"
#include "mtl.h"
#include "plugapi.h"
#include "scene.h"
#include "tab.h"
#include "win32ui.h"

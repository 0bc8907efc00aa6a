// The maker's own texts, shared by the module's answers and its resources.
#pragma once

#define VANTREL_AUTHOR "Vantrel developers"
#define VANTREL_WEB_SITE "www.vantrel.example/"
#define VANTREL_WEB_PAGE "plugins/mli.html"
#define VANTREL_WEB_ADDRESS "http://" VANTREL_WEB_SITE VANTREL_WEB_PAGE
#define VANTREL_LEGAL "Copyright (c) 1999-2026 Vantrel developers"

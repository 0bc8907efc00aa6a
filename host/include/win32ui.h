// The Win32 user interface the plug-in calls. On Windows this is the real
// system; elsewhere the host library carries a stand-in with the same
// names, which runs dialogs from the module's compiled resources.
#pragma once

#include "hostapi.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <stdint.h>

// Pointers to two distinct struct types, so the compiler rejects a window handle where an instance
// handle is expected.
typedef struct HWND__ *HWND;
typedef struct HINSTANCE__ *HINSTANCE;
typedef unsigned int UINT;
typedef unsigned long DWORD;
typedef unsigned short WORD;
// Pointer-sized, so a message parameter can carry a handle or an address whole.
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t INT_PTR;
typedef intptr_t LRESULT;
typedef int BOOL;
typedef const char *LPCSTR;
typedef void *LPVOID;
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#  define CALLBACK
#  define WINAPI
#  ifndef TRUE
#    define TRUE 1
#    define FALSE 0
#  endif

// The WORD cast keeps the low 16 bits: 104 becomes the pointer value 104, -1 becomes 0xFFFF. The
// result is a number, so test with IS_INTRESOURCE before reading it as a string.
#  define MAKEINTRESOURCEA(i) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(i))))
// Null passes too, as ordinal 0.
#  define IS_INTRESOURCE(p) ((reinterpret_cast<uintptr_t>(p) >> 16) == 0)
#  define LOWORD(l) (static_cast<WORD>(static_cast<uintptr_t>(l) & 0xFFFF))
// For 0x00010002 this gives 1 and LOWORD gives 2.
#  define HIWORD(l) (static_cast<WORD>((static_cast<uintptr_t>(l) >> 16) & 0xFFFF))

#  define WM_INITDIALOG 0x0110
#  define WM_COMMAND 0x0111
#  define WM_CLOSE 0x0010
#  define WM_KEYDOWN 0x0100
#  define BM_CLICK 0x00F5

#  define IDOK 1
#  define IDCANCEL 2
#  define BST_UNCHECKED 0
#  define BST_CHECKED 1

#  define DLL_PROCESS_DETACH 0
#  define DLL_PROCESS_ATTACH 1
#  define DLL_THREAD_ATTACH 2
#  define DLL_THREAD_DETACH 3

extern "C" {
HOSTAPI INT_PTR DialogBoxParamA(HINSTANCE inst, LPCSTR templateName, HWND owner,
                                DLGPROC proc, LPARAM init);
HOSTAPI HWND GetActiveWindow(void);
// The result given here becomes the return value of DialogBoxParamA.
HOSTAPI BOOL EndDialog(HWND dlg, INT_PTR result);
HOSTAPI BOOL CheckDlgButton(HWND dlg, int id, UINT check);
// Checks one button and clears the others with ids from first to last.
HOSTAPI BOOL CheckRadioButton(HWND dlg, int first, int last, int check);
HOSTAPI UINT IsDlgButtonChecked(HWND dlg, int id);
HOSTAPI HWND SetFocus(HWND wnd);
}
#endif

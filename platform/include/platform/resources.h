// Resources of modules: strings, templates, pictures and raw data that the
// language libraries (resource bundles) hold, and accelerator tables.
#pragma once

#include "platform/core.h"
#include "platform/types.h"
#include "platform/user.h"

QV_EXTERN_C_BEGIN

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)

QVPLATFORM_API HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
QVPLATFORM_API HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
QVPLATFORM_API HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
QVPLATFORM_API LPVOID WINAPI LockResource(HGLOBAL data);
QVPLATFORM_API DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
QVPLATFORM_API BOOL WINAPI FreeResource(HGLOBAL data);

// With size 0, *buffer receives a read-only pointer to the string (not ended
// by a zero) and the result is its length.
QVPLATFORM_API int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);
QVPLATFORM_API HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name);

// Accelerator tables.
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

typedef struct tagACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
} ACCEL, *LPACCEL;

QVPLATFORM_API HACCEL WINAPI CreateAcceleratorTableW(LPACCEL entries, int count);
QVPLATFORM_API HACCEL WINAPI LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name);
QVPLATFORM_API BOOL WINAPI DestroyAcceleratorTable(HACCEL table);
QVPLATFORM_API int WINAPI CopyAcceleratorTableW(HACCEL table, LPACCEL entries, int count);
QVPLATFORM_API int WINAPI TranslateAcceleratorW(HWND window, HACCEL table, LPMSG message);

QV_EXTERN_C_END

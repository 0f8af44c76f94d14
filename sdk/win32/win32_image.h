/* The image section of a library built for the stand-in.
 *
 * A Windows library carries its entry point (DllMain) in its header and its
 * resources in a resource section; neither is an exported function. Here a
 * library carries the same two things in one exported *data* object named
 * KestrixImageSection (KESTRIX_IMAGE_SYMBOL), defined with KESTRIX_DEFINE_IMAGE:
 *
 *     static BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID);
 *     static const KESTRIX_RESOURCE resources[] = {
 *         {u"PIPL", MAKEINTRESOURCEW(16000), pipl, sizeof pipl},
 *         {RT_DIALOG, u"OUTDIALOG", &outDialog, sizeof outDialog},
 *     };
 *     KESTRIX_DEFINE_IMAGE(DllMain, resources)
 *
 * The loader (LoadLibraryW, win32_library.h) finds the object with dlsym, calls the
 * entry point with DLL_PROCESS_ATTACH, and FindResourceW looks resources up in its
 * table. The library's dynamic symbol table thus holds its exported functions plus
 * this one data object, the counterpart of a resource section. */
#pragma once

#include "sdk/win32/win32_base.h"

#define KESTRIX_IMAGE_SYMBOL "KestrixImageSection"
#define KESTRIX_IMAGE_SIGNATURE 0x4D49584BUL /* "KXIM" */
#define KESTRIX_IMAGE_VERSION 1

KESTRIX_BEGIN_C

typedef BOOL(WINAPI* KESTRIX_DLLMAIN)(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);

/* One resource: type and name each a string or MAKEINTRESOURCEW(id).
 * String types and names match case-insensitively, "#123" matches id 123. */
typedef struct KESTRIX_RESOURCE {
    LPCWSTR type;
    LPCWSTR name;
    LPCVOID data;  /* the bytes, or for RT_DIALOG a DLGTEMPLATE_KESTRIX */
    DWORD size;    /* in bytes */
} KESTRIX_RESOURCE;

typedef struct KESTRIX_IMAGE {
    DWORD signature;                    /* KESTRIX_IMAGE_SIGNATURE */
    DWORD version;                      /* KESTRIX_IMAGE_VERSION */
    KESTRIX_DLLMAIN entryPoint;         /* may be null */
    DWORD resourceCount;
    const KESTRIX_RESOURCE* resources;  /* resourceCount entries */
} KESTRIX_IMAGE;

KESTRIX_END_C

#define KESTRIX_IMAGE_EXPORT __attribute__((visibility("default")))

#define KESTRIX_DEFINE_IMAGE(entry, resourceArray)                                       \
    KESTRIX_EXTERN_C KESTRIX_IMAGE_EXPORT const KESTRIX_IMAGE KestrixImageSection;       \
    KESTRIX_EXTERN_C KESTRIX_IMAGE_EXPORT const KESTRIX_IMAGE KestrixImageSection = {    \
        KESTRIX_IMAGE_SIGNATURE, KESTRIX_IMAGE_VERSION, (entry),                         \
        (DWORD)(sizeof(resourceArray) / sizeof((resourceArray)[0])), (resourceArray)};

#define KESTRIX_DEFINE_IMAGE_NO_RESOURCES(entry)                                         \
    KESTRIX_EXTERN_C KESTRIX_IMAGE_EXPORT const KESTRIX_IMAGE KestrixImageSection;       \
    KESTRIX_EXTERN_C KESTRIX_IMAGE_EXPORT const KESTRIX_IMAGE KestrixImageSection = {    \
        KESTRIX_IMAGE_SIGNATURE, KESTRIX_IMAGE_VERSION, (entry), 0, 0};

KESTRIX_BEGIN_C
/* Why the last LoadLibraryW / LoadLibraryA of this thread failed, as the dynamic
 * loader said it (UTF-8, empty after a success); returns its length. */
KESTRIX_WIN32_API int KestrixImage_LastLoadError(char* buffer, size_t bufferSize);
/* The image section of a loaded module, or null. */
KESTRIX_WIN32_API const KESTRIX_IMAGE* KestrixImage_Of(HMODULE hModule);
KESTRIX_END_C

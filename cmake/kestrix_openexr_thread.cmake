# OpenEXR's thread pool and exceptions as the imported targets OpenEXR::IlmThread
# and OpenEXR::Iex, for the build and for projects using the installed package.
# Debian's OpenEXR package config drags in Imath's Python bindings, so the two
# libraries are found directly. Needs Threads::Threads; sets
# KESTRIX_OPENEXR_THREAD_FOUND.
if(TARGET OpenEXR::IlmThread AND TARGET OpenEXR::Iex)
  set(KESTRIX_OPENEXR_THREAD_FOUND TRUE)
  return()
endif()
set(KESTRIX_OPENEXR_THREAD_FOUND FALSE)
find_path(ILMTHREAD_INCLUDE_DIR IlmThreadPool.h PATH_SUFFIXES OpenEXR)
find_library(ILMTHREAD_LIBRARY NAMES IlmThread-3_1 IlmThread)
find_library(IEX_LIBRARY NAMES Iex-3_1 Iex)
if(NOT ILMTHREAD_INCLUDE_DIR OR NOT ILMTHREAD_LIBRARY OR NOT IEX_LIBRARY)
  return()
endif()
add_library(OpenEXR::Iex UNKNOWN IMPORTED)
set_target_properties(OpenEXR::Iex PROPERTIES
  IMPORTED_LOCATION ${IEX_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${ILMTHREAD_INCLUDE_DIR})
add_library(OpenEXR::IlmThread UNKNOWN IMPORTED)
set_target_properties(OpenEXR::IlmThread PROPERTIES
  IMPORTED_LOCATION ${ILMTHREAD_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${ILMTHREAD_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES "OpenEXR::Iex;Threads::Threads")
set(KESTRIX_OPENEXR_THREAD_FOUND TRUE)

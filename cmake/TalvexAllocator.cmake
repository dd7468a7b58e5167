# The memory allocator of the programs: the INTERFACE target talvex_allocator, to be linked into
# each executable. ViSP's dot tracker allocates and frees a list node per contour pixel, so the
# allocator sets much of the search's speed; tcmalloc (Debian's libgoogle-perftools-dev) measured
# best (bench/vision, scripts/bench). TALVEX_ALLOCATOR=glibc keeps the C library's allocator.
# Under the sanitizers, which bring their own allocator, the target links nothing.
set(TALVEX_ALLOCATOR "tcmalloc" CACHE STRING "Allocator linked into the programs: tcmalloc, jemalloc or glibc")
set_property(CACHE TALVEX_ALLOCATOR PROPERTY STRINGS tcmalloc jemalloc glibc)

add_library(talvex_allocator INTERFACE)
set(TALVEX_ALLOCATOR_NAME "glibc")
if(NOT TALVEX_SANITIZE AND NOT TALVEX_ALLOCATOR STREQUAL "glibc")
  if(TALVEX_ALLOCATOR STREQUAL "tcmalloc")
    find_library(TALVEX_ALLOCATOR_LIBRARY NAMES tcmalloc_minimal)
    set(paquet libgoogle-perftools-dev)
  elseif(TALVEX_ALLOCATOR STREQUAL "jemalloc")
    find_library(TALVEX_ALLOCATOR_LIBRARY NAMES jemalloc)
    set(paquet libjemalloc-dev)
  else()
    message(FATAL_ERROR "TALVEX_ALLOCATOR: unknown allocator ${TALVEX_ALLOCATOR} (tcmalloc, jemalloc or glibc)")
  endif()
  if(NOT TALVEX_ALLOCATOR_LIBRARY)
    message(FATAL_ERROR "${TALVEX_ALLOCATOR} not found: install ${paquet} (scripts/install-deps)")
  endif()
  # Linked even where the linker drops libraries that no symbol asks for: the allocator replaces
  # malloc by being loaded before the C library, not by being called.
  target_link_libraries(talvex_allocator INTERFACE "-Wl,--push-state,--no-as-needed" "${TALVEX_ALLOCATOR_LIBRARY}"
                                                   "-Wl,--pop-state")
  set(TALVEX_ALLOCATOR_NAME "${TALVEX_ALLOCATOR}")
endif()

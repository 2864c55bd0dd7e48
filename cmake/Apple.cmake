# Oldest macOS and architectures of each program. One configure on a Mac builds both programs
# with their own settings; the project's libraries that a program links are built to match, and
# a library that both programs link is built for every architecture either needs and for the
# older of the two systems. Leave CMAKE_OSX_DEPLOYMENT_TARGET and CMAKE_OSX_ARCHITECTURES unset:
# they would apply to every target alike. Tests and benchmarks are built for the machine itself,
# so the libraries they link must include its architecture (see docs/macos.md).
set(INKPRESS_OSX_DEPLOYMENT_TARGET "10.12" CACHE STRING "Oldest macOS that inkpress runs on")
set(INKPRESS_OSX_ARCHITECTURES "x86_64" CACHE STRING "Architectures of inkpress")
# arm64 code always needs macOS 11 or later; the compiler raises the target of that slice.
set(QUILLPICK_OSX_DEPLOYMENT_TARGET "10.15" CACHE STRING "Oldest macOS that quillpick runs on")
set(QUILLPICK_OSX_ARCHITECTURES "arm64;x86_64" CACHE STRING "Architectures of quillpick")

# The project's own (not imported) library targets that `target` links, directly or not.
function(_project_libraries_of target out)
  set(found "")
  set(pending "${target}")
  while(pending)
    list(POP_FRONT pending current)
    get_target_property(libraries ${current} LINK_LIBRARIES)
    foreach(library IN LISTS libraries)
      if(NOT TARGET "${library}" OR library IN_LIST found)
        continue()
      endif()
      get_target_property(imported ${library} IMPORTED)
      if(NOT imported)
        list(APPEND found ${library})
        list(APPEND pending ${library})
      endif()
    endforeach()
  endwhile()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Records that `target` must run on `deployment_target` and later, on `architectures`.
function(_require_apple_settings target deployment_target architectures)
  get_property(archs GLOBAL PROPERTY _apple_archs_${target})
  list(APPEND archs ${architectures})
  list(REMOVE_DUPLICATES archs)
  set_property(GLOBAL PROPERTY _apple_archs_${target} "${archs}")
  get_property(oldest GLOBAL PROPERTY _apple_oldest_${target})
  if(NOT oldest OR deployment_target VERSION_LESS oldest)
    set_property(GLOBAL PROPERTY _apple_oldest_${target} "${deployment_target}")
  endif()
  set_property(GLOBAL APPEND PROPERTY _apple_targets ${target})
endfunction()

function(apply_apple_program_settings)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Darwin")
    return()
  endif()
  if(CMAKE_OSX_DEPLOYMENT_TARGET OR CMAKE_OSX_ARCHITECTURES)
    message(WARNING "CMAKE_OSX_DEPLOYMENT_TARGET/CMAKE_OSX_ARCHITECTURES apply to every target; "
                    "set INKPRESS_OSX_* and QUILLPICK_OSX_* instead")
  endif()
  foreach(program inkpress quillpick)
    string(TOUPPER ${program} prefix)
    _project_libraries_of(${program} libraries)
    foreach(target IN ITEMS ${program} ${libraries})
      _require_apple_settings(${target} "${${prefix}_OSX_DEPLOYMENT_TARGET}"
                              "${${prefix}_OSX_ARCHITECTURES}")
    endforeach()
  endforeach()
  get_property(targets GLOBAL PROPERTY _apple_targets)
  list(REMOVE_DUPLICATES targets)
  foreach(target IN LISTS targets)
    get_property(archs GLOBAL PROPERTY _apple_archs_${target})
    get_property(oldest GLOBAL PROPERTY _apple_oldest_${target})
    set_target_properties(${target} PROPERTIES OSX_ARCHITECTURES "${archs}")
    target_compile_options(${target} PRIVATE "-mmacosx-version-min=${oldest}")
    target_link_options(${target} PRIVATE "-mmacosx-version-min=${oldest}")
  endforeach()
endfunction()

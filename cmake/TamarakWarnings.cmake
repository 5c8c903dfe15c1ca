# The project's warnings, given to each of its own targets rather than to
# everything the folder builds: a target added by a dependency or a consumer
# keeps its own flags, and the exported library carries none of these to
# its users.
#
# CI builds once with TAMARAK_WARNINGS_AS_ERRORS, so that a new warning
# fails there instead of scrolling past; everyone else gets warnings only,
# since a newer compiler may warn where this one does not.
option(TAMARAK_WARNINGS_AS_ERRORS "Fail the build on any compiler warning" OFF)

set(TAMARAK_WARNING_FLAGS -Wall -Wextra)
if(TAMARAK_WARNINGS_AS_ERRORS)
  list(APPEND TAMARAK_WARNING_FLAGS -Werror)
endif()

# tamarak_warnings(TARGET...)
function(tamarak_warnings)
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE ${TAMARAK_WARNING_FLAGS})
    set_property(TARGET ${target} PROPERTY TAMARAK_WARNINGS ON)
  endforeach()
endfunction()

# Fails the configuration when a target that compiles sources in FOLDER (or
# below) was not given the warnings: a new target would otherwise build
# silently without them.
function(tamarak_check_warnings folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(has_warnings ${target} TAMARAK_WARNINGS)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY" AND NOT has_warnings)
      message(FATAL_ERROR "target ${target} (in ${folder}) has no tamarak_warnings(${target})")
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder ${subfolders})
    tamarak_check_warnings(${subfolder})
  endforeach()
endfunction()

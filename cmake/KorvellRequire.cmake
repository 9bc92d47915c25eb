# A dependency that is missing stops the configure step with the Debian package that brings it,
# instead of leaving a target out.

# korvell_find_qt(<component> <debian-package> [<component> <debian-package>]...)
macro(korvell_find_qt)
  set(_korvell_args ${ARGN})
  while(_korvell_args)
    list(POP_FRONT _korvell_args _korvell_component _korvell_package)
    find_package(Qt6 6.4 QUIET COMPONENTS ${_korvell_component})
    if(NOT Qt6${_korvell_component}_FOUND)
      message(FATAL_ERROR "Qt 6 ${_korvell_component} (6.4 or later) was not found: "
                          "install ${_korvell_package} (scripts/install-deps.sh does)")
    endif()
  endwhile()
endmacro()

# korvell_find_package(<package> <debian-package>)
macro(korvell_find_package name package)
  find_package(${name} QUIET)
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR "${name} was not found: install ${package} "
                        "(scripts/install-deps.sh does), or configure with "
                        "-DKORVELL_BUILD_TESTS=OFF to build only the program and the simulator")
  endif()
endmacro()

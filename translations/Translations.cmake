# The program's translations: Chinese is the source text, translations/korvell_<lang>.ts hold
# the others. lrelease compiles them into the target at build time (resource prefix /i18n);
# `cmake --build build --target update_translations` runs lupdate over the program's sources
# to add new texts to the .ts files.
find_package(Qt6 COMPONENTS LinguistTools QUIET)
if(NOT Qt6LinguistTools_FOUND)
  message(FATAL_ERROR "Qt 6 Linguist tools not found: install the Debian packages "
                      "qt6-tools-dev and qt6-l10n-tools (scripts/install-deps.sh does)")
endif()

function(korvell_add_translations target)
  set(source_dirs app main link record wave res platform analysis report review)
  set(sources)
  foreach(dir ${source_dirs})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp
         ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND sources ${dir_sources})
  endforeach()
  qt_add_translations(${target}
    TS_FILES ${PROJECT_SOURCE_DIR}/translations/korvell_en.ts
    RESOURCE_PREFIX /i18n
    SOURCES ${sources}
    LUPDATE_OPTIONS -source-language zh_CN -no-obsolete -locations none)
endfunction()

# Warnings and sanitizers shared by every target of the project.
add_library(ondrelle_compile_options INTERFACE)
target_compile_options(ondrelle_compile_options INTERFACE -Wall -Wextra)
# The test script and the sanitizer preset build with warnings as errors, so a new warning
# stops the run instead of scrolling past.
option(ONDRELLE_WERROR "Treat compiler warnings as errors" OFF)
if(ONDRELLE_WERROR)
    target_compile_options(ondrelle_compile_options INTERFACE -Werror)
endif()
target_compile_definitions(ondrelle_compile_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)

if(ONDRELLE_SANITIZE)
    target_compile_options(ondrelle_compile_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(ondrelle_compile_options INTERFACE -fsanitize=address,undefined)
endif()

# One static library per subsystem; include paths start at src/.
function(ondrelle_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ondrelle_compile_options ${ARG_DEPENDS})
endfunction()

# Warnings and sanitizers shared by every target of the project.
add_library(ondrelle_compile_options INTERFACE)
target_compile_options(ondrelle_compile_options INTERFACE -Wall -Wextra)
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

# Gives the library of the current source folder an include path that holds that folder alone,
# under its path from src/ ("samples/Sample.h"): <build>/include/<name>/<folder> is a link to
# the folder. A header is then reachable only from what links its library, so an include of a
# higher layer from a lower one fails to build.
function(ondrelle_expose_folder name visibility)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    set(root ${PROJECT_BINARY_DIR}/include/${name})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    target_include_directories(${name} ${visibility} ${root})
endfunction()

# One static library per subsystem, exposing its own folder only.
function(ondrelle_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    ondrelle_expose_folder(${name} PUBLIC)
    target_link_libraries(${name} PUBLIC ondrelle_compile_options ${ARG_DEPENDS})
    # What moc knows of the library's classes, so that the QML module above can describe the
    # objects it reaches without the library depending on QML.
    qt_extract_metatypes(${name})
    # moc keeps the outputs a build folder holds from before it wrote these descriptions, and
    # the build would stop on a missing one: such outputs go, and moc writes them afresh.
    set(autogen ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen)
    file(GLOB_RECURSE outputs ${autogen}/moc_*.cpp)
    file(GLOB_RECURSE described ${autogen}/moc_*.cpp.json)
    if(outputs AND NOT described)
        file(REMOVE_RECURSE ${autogen} ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}_autogen.dir)
    endif()
endfunction()

# The settings every target of the project is built with, in one place. Tests take the warnings only:
# they may write their expected texts as plain literals.
add_library(zelvan_warnings INTERFACE)
target_compile_options(zelvan_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual
    $<$<BOOL:${ZELVAN_WERROR}>:-Werror>)
add_library(zelvan_build_settings INTERFACE)
target_compile_definitions(zelvan_build_settings INTERFACE QT_NO_CAST_FROM_ASCII QT_USE_QSTRINGBUILDER)
target_link_libraries(zelvan_build_settings INTERFACE zelvan_warnings)

# zelvan_add_layer(<folder> [DEPENDS <folder>...] [QT <component>...] [LIBRARIES <target>...])
# One library per folder under src/, named zelvan_<folder>. A layer sees the headers of its own folder and
# of the layers it depends on, and nothing else: each layer's include directory in the build tree holds a
# single link to its own folder, and only linking passes it on. So an include of a higher layer does not
# build.
function(zelvan_add_layer folder)
    cmake_parse_arguments(LAYER "" "" "DEPENDS;QT;LIBRARIES" ${ARGN})
    set(target zelvan_${folder})
    set(include_dir ${PROJECT_BINARY_DIR}/layers/${folder})
    file(MAKE_DIRECTORY ${include_dir})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${include_dir}/${folder} SYMBOLIC)

    add_library(${target} STATIC)
    target_include_directories(${target} PUBLIC ${include_dir})
    list(TRANSFORM LAYER_DEPENDS PREPEND zelvan_)
    list(TRANSFORM LAYER_QT PREPEND Qt6::)
    target_link_libraries(${target} PUBLIC ${LAYER_DEPENDS} ${LAYER_QT} PRIVATE zelvan_build_settings
                          ${LAYER_LIBRARIES})
endfunction()

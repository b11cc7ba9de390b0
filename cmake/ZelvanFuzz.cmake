# The fuzz build: every library is compiled with libFuzzer's coverage hooks and the address and
# undefined-behaviour sanitizers, so a fault deep inside a layer stops the fuzzer at the faulty line.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZELVAN_FUZZ needs clang++ (libFuzzer); the compiler is ${CMAKE_CXX_COMPILER_ID}")
endif()
if(ZELVAN_SANITIZE)
    message(FATAL_ERROR "ZELVAN_FUZZ already builds with the sanitizers: leave ZELVAN_SANITIZE off")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)

# zelvan_add_fuzzer(<name> <layer>): the fuzzer fuzz/<name>Fuzzer.cpp against zelvan_<layer>. Its seed
# inputs are the files in fuzz/corpus/<name>/; scripts/fuzz runs it on a copy of them.
function(zelvan_add_fuzzer name layer)
    set(target ${name}Fuzzer)
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
        message(FATAL_ERROR "${target} has no seed corpus: add fuzz/corpus/${name}/")
    endif()
    add_executable(${target} ${target}.cpp)
    target_link_libraries(${target} PRIVATE zelvan_${layer} zelvan_build_settings)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endfunction()

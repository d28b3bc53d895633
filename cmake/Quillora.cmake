# Project-wide helpers.

# quillora_embed(<target> <file> <namespace::symbol>)
# Embeds <file> (relative to the current source dir) as `extern const std::string_view symbol`.
function(quillora_embed target file symbol)
  get_filename_component(abs "${file}" ABSOLUTE)
  get_filename_component(base "${file}" NAME)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded_${base}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${abs} -DOUTPUT=${out} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS "${abs}" ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    COMMENT "Embedding ${file}")
  target_sources(${target} PRIVATE "${out}")
endfunction()

# quillora_add_test(<name> SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest executable, registered with CTest test by test.
function(quillora_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QUILLORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUILLORA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "unit;${T_LABELS}")
endfunction()

# quillora_build_constants(<target> START_URL <address> [DEVELOPMENT])
# Compiles the settings' build constants into <target> with this start address and flag.
# The start addresses and the development flag reach the code only through here.
function(quillora_build_constants target)
  cmake_parse_arguments(arg "DEVELOPMENT" "START_URL" "" ${ARGN})
  if(arg_DEVELOPMENT)
    set(development 1)
  else()
    set(development 0)
  endif()
  target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/src/settings/build_constants.cpp")
  target_compile_definitions(${target} PRIVATE
    QUILLORA_VERSION="${PROJECT_VERSION}"
    QUILLORA_IDENTIFIER="${QUILLORA_IDENTIFIER}"
    QUILLORA_START_URL="${arg_START_URL}"
    QUILLORA_DEV_SERVER_URL="${QUILLORA_DEV_SERVER_URL}"
    QUILLORA_DEVELOPMENT=${development})
endfunction()

# Windows cross build: outside headers, the ICU import library and the executable's identity.
# Included by the top CMakeLists.txt when QUILLORA_PLATFORM is "win".

enable_language(RC)
find_program(QUILLORA_DLLTOOL NAMES ${CMAKE_DLLTOOL} x86_64-w64-mingw32-dlltool REQUIRED)
find_program(QUILLORA_PYTHON NAMES python3 REQUIRED)
find_program(QUILLORA_STRIP NAMES ${CMAKE_STRIP} x86_64-w64-mingw32-strip REQUIRED)

# Header-only and header-only-for-us dependencies come from the build host's packages. Each
# gets a folder of its own on the include path: the host's /usr/include as a whole would shadow
# the mingw-w64 C library.
function(quillora_host_headers target dir)
  set(root "${PROJECT_BINARY_DIR}/host-headers/${target}")
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing; run scripts/setup")
  endif()
  file(MAKE_DIRECTORY "${root}")
  file(CREATE_LINK "/usr/include/${dir}" "${root}/${dir}" SYMBOLIC)
  target_include_directories(${target} SYSTEM INTERFACE "${root}")
endfunction()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
quillora_host_headers(nlohmann_json::nlohmann_json nlohmann)

# ICU is the system's icu.dll (Windows 10 version 1903 and later), which exports the C
# interface under unversioned names. The import library is made from resources/icu.def, which
# lists every ICU function the program calls. It is a delay-load library: icu.dll is loaded on
# the first ICU call, so a system without it gets a fatal report instead of a loader error.
set(icu_def "${PROJECT_SOURCE_DIR}/resources/icu.def")
set(icu_lib "${PROJECT_BINARY_DIR}/libicu_delayed.a")
add_custom_command(
  OUTPUT "${icu_lib}"
  COMMAND ${QUILLORA_DLLTOOL} --input-def "${icu_def}" --dllname icu.dll
          --output-delaylib "${icu_lib}"
  DEPENDS "${icu_def}"
  COMMENT "Making the delay-load import library for icu.dll")
add_custom_target(quillora_icu_import DEPENDS "${icu_lib}")

add_library(quillora_icu INTERFACE)
add_dependencies(quillora_icu quillora_icu_import)
quillora_host_headers(quillora_icu unicode)
target_compile_definitions(quillora_icu INTERFACE U_DISABLE_RENAMING=1 U_SHOW_CPLUSPLUS_API=0)
# The hooks (quillora_icu_missing, src/platform/: icu.dll from the system folder only, and the
# fatal report when it is missing) must win over the runtime's empty defaults, so the link asks
# for them by name before the runtime's libraries are searched.
target_link_options(quillora_icu INTERFACE "LINKER:--undefined=__pfnDliFailureHook2"
                    "LINKER:--undefined=__pfnDliNotifyHook2")
target_link_libraries(quillora_icu INTERFACE quillora_icu_missing "${icu_lib}")
# Parts that name ICU's own targets get the same library.
add_library(ICU::uc ALIAS quillora_icu)
add_library(ICU::i18n ALIAS quillora_icu)

# quillora_windows_identity(<target>)
# Makes <target> the product's executable: Quillora.exe in the build folder, a windowed program
# with the image settings, version resource, manifest and icons it carries for the system.
set(QUILLORA_RESOURCE_SCRIPT "${PROJECT_BINARY_DIR}/resources/Quillora.rc")
configure_file("${PROJECT_SOURCE_DIR}/resources/Quillora.rc.in" "${QUILLORA_RESOURCE_SCRIPT}" @ONLY)
set_source_files_properties("${QUILLORA_RESOURCE_SCRIPT}" PROPERTIES OBJECT_DEPENDS
  "${PROJECT_SOURCE_DIR}/icons/icon.ico;${PROJECT_SOURCE_DIR}/resources/Quillora.exe.manifest")

function(quillora_windows_identity target)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME "${QUILLORA_PRODUCT_NAME}"
    WIN32_EXECUTABLE ON
    RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
  target_sources(${target} PRIVATE "${QUILLORA_RESOURCE_SCRIPT}")
  target_link_options(${target} PRIVATE
    LINKER:--major-os-version=6,--minor-os-version=0
    LINKER:--major-subsystem-version=6,--minor-subsystem-version=0
    LINKER:--dynamicbase,--high-entropy-va,--nxcompat,--tsaware
    # The two numbers of --stack and --heap are joined by a comma, so LINKER: would split them.
    "SHELL:-Xlinker --stack=0x100000,0x1000"
    "SHELL:-Xlinker --heap=0x100000,0x1000"
    LINKER:--no-insert-timestamp
    # Sections nothing refers to are dropped: whole objects' code and, since inline and
    # template functions each have a section of their own, the unused ones among them.
    LINKER:--gc-sections
    # Run from the build folder, so the debug record names the file alone.
    LINKER:--pdb=${QUILLORA_PRODUCT_NAME}.pdb)
  # Shipped stripped: no COFF symbol table, no DWARF sections. The unstripped image stays
  # beside it for debugging (<name>.unstripped.exe). Stripping keeps the debug directory
  # record naming the program database but, like GNU ld, writes a header checksum and sets
  # "stripped" characteristics, so the image settings are finished after it.
  set(unstripped "${PROJECT_BINARY_DIR}/${QUILLORA_PRODUCT_NAME}.unstripped.exe")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:${target}>" "${unstripped}"
    COMMAND ${QUILLORA_STRIP} --strip-all "$<TARGET_FILE:${target}>"
    COMMAND ${QUILLORA_PYTHON} "${PROJECT_SOURCE_DIR}/resources/finish_image.py"
            "$<TARGET_FILE:${target}>" "${unstripped}"
    VERBATIM)
endfunction()

# Helpers that every layer's library and test executable use.

set (QM_PCH_HEADER "${CMAKE_SOURCE_DIR}/cmake/QuellmarkPch.h")
set (QM_TEST_PCH_HEADER "${CMAKE_SOURCE_DIR}/cmake/QuellmarkTestPch.h")

# -Winvalid-pch makes a precompiled header that the compiler silently refuses
# (flags or definitions differing from its owner's) show as a warning.
function (quellmark_set_warnings target)
    target_compile_options (${target} PRIVATE -Wall -Wextra -Wshadow -Wno-missing-field-initializers -Winvalid-pch)
endfunction()

# The one precompiled header of the product code: this object library owns it and
# every library and executable reuses it (REUSE_FROM), so the JUCE headers are
# parsed once per build rather than once per target. A target that reuses it must
# keep the same compile flags and definitions.
set (QM_PCH_SOURCE "${CMAKE_BINARY_DIR}/quellmark_pch.cpp")
file (WRITE "${QM_PCH_SOURCE}" "// Owner of the shared precompiled header; no code of its own.\n")
add_library (quellmark_pch OBJECT "${QM_PCH_SOURCE}")
target_link_libraries (quellmark_pch PUBLIC quellmark_juce)
target_precompile_headers (quellmark_pch PRIVATE "${QM_PCH_HEADER}")
quellmark_set_warnings (quellmark_pch)

function (quellmark_use_pch target)
    target_precompile_headers (${target} REUSE_FROM quellmark_pch)
endfunction()

# A static library made of every source below one folder; adding a file needs no
# edit here. Dependencies are the lower layers it may use.
function (quellmark_add_library name folder)
    file (GLOB_RECURSE sources CONFIGURE_DEPENDS
          "${CMAKE_SOURCE_DIR}/${folder}/*.cpp"
          "${CMAKE_SOURCE_DIR}/${folder}/*.h")

    list (FILTER sources INCLUDE REGEX "\\.cpp$")
    if (NOT sources)
        set (placeholder "${CMAKE_BINARY_DIR}/${name}_empty.cpp")
        file (WRITE "${placeholder}" "// ${name} has no sources yet.\n")
        set (sources "${placeholder}")
    endif()

    add_library (${name} STATIC ${sources})
    target_include_directories (${name} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries (${name} PUBLIC quellmark_juce ${ARGN})
    quellmark_use_pch (${name})
    quellmark_set_warnings (${name})
endfunction()

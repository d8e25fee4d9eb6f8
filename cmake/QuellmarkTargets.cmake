# Helpers that every layer's library and test executable use.

set (QM_PCH_HEADER "${CMAKE_SOURCE_DIR}/cmake/QuellmarkPch.h")

function (quellmark_set_warnings target)
    target_compile_options (${target} PRIVATE -Wall -Wextra -Wshadow -Wno-missing-field-initializers)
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
    target_precompile_headers (${name} PRIVATE "${QM_PCH_HEADER}")
    quellmark_set_warnings (${name})
endfunction()

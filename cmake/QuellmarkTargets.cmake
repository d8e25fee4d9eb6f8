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

# Unity builds, as JUCE builds its modules: the sources of one folder compile as a
# few larger units, each of at most QUELLMARK_UNITY_BATCH files (a folder is cut
# into equal parts), so the precompiled header and the shared headers are loaded
# once per unit rather than once per file, while a change to one file recompiles
# only its unit. Units never mix folders, so file-local names need only be unique
# within a folder. QUELLMARK_UNITY=OFF compiles every file on its own.
option (QUELLMARK_UNITY "Compile each folder's sources in unity batches" ON)
set (QUELLMARK_UNITY_BATCH 8 CACHE STRING "Most source files in one unity batch")

function (quellmark_unity_batches target)
    if (NOT QUELLMARK_UNITY)
        return()
    endif()

    get_target_property (sources ${target} SOURCES)
    set (folders "")
    foreach (source IN LISTS sources)
        get_filename_component (folder "${source}" DIRECTORY)
        file (RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${folder}")
        string (MAKE_C_IDENTIFIER "${folder}" key)
        list (APPEND folders ${key})
        list (APPEND files_${key} "${source}")
    endforeach()
    list (REMOVE_DUPLICATES folders)

    foreach (key IN LISTS folders)
        list (LENGTH files_${key} count)
        math (EXPR batches "(${count} + ${QUELLMARK_UNITY_BATCH} - 1) / ${QUELLMARK_UNITY_BATCH}")
        set (index 0)
        foreach (source IN LISTS files_${key})
            math (EXPR batch "${index} * ${batches} / ${count}")
            set_source_files_properties ("${source}" PROPERTIES UNITY_GROUP "${key}_${batch}")
            math (EXPR index "${index} + 1")
        endforeach()
    endforeach()

    set_target_properties (${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # In a unity batch every source is an included file, so GCC's warning about
    # types with internal linkage in included files (meant for headers) would
    # fire on sources that rightly keep such types local.
    target_compile_options (${target} PRIVATE -Wno-subobject-linkage)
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
    quellmark_unity_batches (${name})
    quellmark_set_warnings (${name})
endfunction()

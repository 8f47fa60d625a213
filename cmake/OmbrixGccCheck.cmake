# Where the tests build without the benchmarks, g++ (the compiler of `./dev bench`) reads the benchmarks' sources
# without generating code, so that a change that breaks one fails the build. Reading the headers is most of the work,
# so the files are read 24 at a time: three batches of eight took 46 CPU-seconds where the same files as one batch
# took 18. A batch is read again when one of its files or headers changes.

set(OMBRIX_GCC_BATCH 24)

# ombrix_gcc_check(NAME TARGETS TARGET... [AFTER TARGET...]): the target NAME, part of the build, has g++ read the
# TARGETS' sources once the AFTER targets are built (by default the TARGETS themselves: their generated files, Qt's
# meta-object code, are made by then).
function(ombrix_gcc_check name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "TARGETS;AFTER")
    find_program(OMBRIX_GXX NAMES g++)
    if(NOT OMBRIX_GXX)
        message(STATUS "g++ not found: ${name} does not read its sources with the compiler that builds the program")
        return()
    endif()
    set(stamps)
    foreach(target IN LISTS arg_TARGETS)
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        list(FILTER sources INCLUDE REGEX "\\.cpp$")
        set(batch)
        set(index 0)
        foreach(file IN LISTS sources)
            if(NOT IS_ABSOLUTE "${file}")
                set(file "${source_dir}/${file}")
            endif()
            get_source_file_property(definitions "${file}" DIRECTORY "${source_dir}" COMPILE_DEFINITIONS)
            if(definitions)
                # A file with definitions of its own is read alone, with them.
                list(TRANSFORM definitions PREPEND "-D")
                _ombrix_gcc_read(${target} ${index} "${file}" "${definitions}")
                math(EXPR index "${index} + 1")
                continue()
            endif()
            list(APPEND batch "${file}")
            list(LENGTH batch length)
            if(length EQUAL ${OMBRIX_GCC_BATCH})
                _ombrix_gcc_read(${target} ${index} "${batch}" "")
                math(EXPR index "${index} + 1")
                set(batch)
            endif()
        endforeach()
        if(batch)
            _ombrix_gcc_read(${target} ${index} "${batch}" "")
        endif()
    endforeach()
    add_custom_target(${name} ALL DEPENDS ${stamps})
    if(NOT arg_AFTER)
        set(arg_AFTER ${arg_TARGETS})
    endif()
    add_dependencies(${name} ${arg_AFTER})
endfunction()

# One batch: a file that includes the batch's sources, read by g++ into a stamp and the headers it read.
function(_ombrix_gcc_read target index files extra)
    set(unit "${CMAKE_BINARY_DIR}/gcc-check/${target}/batch_${index}.cpp")
    set(stamp "${unit}.read")
    set(content "")
    foreach(file IN LISTS files)
        string(APPEND content "#include \"${file}\"\n")
    endforeach()
    file(GENERATE OUTPUT "${unit}" CONTENT "${content}")
    # The compiler's own folder stays out of the list: named again, it hides the C library from the C++ headers.
    set(directories "$<REMOVE_DUPLICATES:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>>")
    set(includes "$<FILTER:${directories},EXCLUDE,^/usr/include$>")
    set(definitions "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
    add_custom_command(OUTPUT "${stamp}"
        COMMAND "${OMBRIX_GXX}" -std=c++20 -fPIC -w -fsyntax-only
                "$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>"
                "$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},;-D>>"
                ${extra} -MD -MT "${stamp}" -MF "${stamp}.d" "${unit}"
        COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
        DEPENDS "${unit}" ${files}
        DEPFILE "${stamp}.d"
        COMMENT "g++ reads ${target}'s sources (batch ${index})"
        COMMAND_EXPAND_LISTS VERBATIM)
    set(stamps ${stamps} "${stamp}" PARENT_SCOPE)
endfunction()

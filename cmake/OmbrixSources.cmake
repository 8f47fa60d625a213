# Sources are found by folder: a file under a `ui/` folder is a widget and belongs to ombrix_ui; a file under a
# `module/` folder belongs to a module that the program loads when it first needs it; every other file of an area
# belongs to ombrix_core, which never links QtWidgets.
set(OMBRIX_AREAS
    foundation
    app
    accounts/records
    accounts/service
    accounts/window
    accounts/secondary
    accounts/moves
    design
    watch
    tower
    lifecycle
    tools
    platform)

function(ombrix_collect_sources out_core out_ui out_module)
    set(core)
    set(ui)
    set(module)
    foreach(area IN LISTS OMBRIX_AREAS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/src/${area}/*.cpp" "${PROJECT_SOURCE_DIR}/src/${area}/*.h")
        foreach(file IN LISTS found)
            file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}/src/${area}" "${file}")
            # Nested areas (accounts/records inside accounts) are collected once, by their own entry.
            if(area STREQUAL "accounts")
                continue()
            endif()
            if(relative MATCHES "(^|/)ui/")
                list(APPEND ui "${file}")
            elseif(relative MATCHES "(^|/)module/")
                list(APPEND module "${file}")
            elseif(relative MATCHES "(^|/)front/")
                continue() # the launcher's (ombrix_collect_front_sources)
            else()
                list(APPEND core "${file}")
            endif()
        endforeach()
    endforeach()
    list(REMOVE_ITEM ui "${PROJECT_SOURCE_DIR}/src/app/ui/ProgramEntry.cpp")
    set(${out_core} ${core} PARENT_SCOPE)
    set(${out_ui} ${ui} PARENT_SCOPE)
    set(${out_module} ${module} PARENT_SCOPE)
endfunction()

# The launcher's files: those under a `front/` folder of an area, which link neither Qt nor the rest of the code (the
# launcher's own `main.cpp` apart).
function(ombrix_collect_front_sources out)
    set(front)
    foreach(area IN LISTS OMBRIX_AREAS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${area}/front/*.cpp"
             "${PROJECT_SOURCE_DIR}/src/${area}/front/*.h")
        list(APPEND front ${found})
    endforeach()
    list(REMOVE_DUPLICATES front)
    list(REMOVE_ITEM front "${PROJECT_SOURCE_DIR}/src/app/front/main.cpp")
    set(${out} ${front} PARENT_SCOPE)
endfunction()

# With globbed sources, Ninja's moc step does not notice a newly added file that includes its own .moc (its extra
# dependencies are order-only). When a target's source list changes, drop its moc timestamp so the step reruns.
function(ombrix_autogen_follows_sources target)
    get_target_property(sources ${target} SOURCES)
    set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}.sources")
    set(previous "")
    if(EXISTS "${list_file}")
        file(READ "${list_file}" previous)
    endif()
    if(NOT previous STREQUAL "${sources}")
        file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
        file(WRITE "${list_file}" "${sources}")
    endif()
endfunction()

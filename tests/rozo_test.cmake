# rozo_add_test(NAME name SOURCES ... LIBS ... [LABELS ...])
# One Qt Test executable registered with CTest, run with the offscreen platform
# from a scratch working directory so log files and data stay out of the tree.
function(rozo_add_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT T_LABELS)
        message(FATAL_ERROR "The test ${T_NAME} has no label (unit or integration)")
    endif()
    # A renamed or deleted source fails here, with its name, rather than
    # leaving the test out.
    foreach(source ${T_SOURCES})
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        if(NOT EXISTS ${path})
            file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${path})
            message(FATAL_ERROR "The source ${shown} of the test ${T_NAME} is missing")
        endif()
        set_property(GLOBAL APPEND PROPERTY ROZO_TEST_SOURCES ${path})
    endforeach()
    add_executable(${T_NAME} ${T_SOURCES})
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} Qt5::Test)
    target_compile_definitions(${T_NAME} PRIVATE
        ROZO_STAGE_DIR="${ROZO_STAGE_DIR}"
        ROZO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    set(workdir ${CMAKE_BINARY_DIR}/tests/work/${T_NAME})
    file(MAKE_DIRECTORY ${workdir})
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${workdir})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        TIMEOUT ${T_TIMEOUT}
        LABELS "${T_LABELS}")
    foreach(cost ${ROZO_TEST_COSTS})
        if(cost MATCHES "^${T_NAME}=([0-9]+)$")
            set_tests_properties(${T_NAME} PROPERTIES COST ${CMAKE_MATCH_1})
        endif()
    endforeach()
endfunction()

# Every Qt Test program under tests/ is the source of a test: one that no list
# names (its line deleted, its file renamed under a list's old name) fails the
# configure, and so does one not named test_<what>.cpp, the one pattern of the
# tests' files. Folders left out by ROZO_SKIP_DIRS are not looked at.
function(rozo_check_test_sources)
    get_property(registered GLOBAL PROPERTY ROZO_TEST_SOURCES)
    file(GLOB_RECURSE candidates ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(path ${candidates})
        file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${path})
        string(REGEX MATCH "^tests/[^/]+" folder ${shown})
        file(STRINGS ${path} main REGEX "^QTEST_(APPLESS_|GUILESS_)?MAIN")
        if(NOT main OR folder IN_LIST ROZO_SKIP_DIRS)
            continue()
        endif()
        get_filename_component(file_name ${path} NAME)
        if(NOT path IN_LIST registered)
            message(FATAL_ERROR "The test program ${shown} is not the source of any test")
        elseif(NOT file_name MATCHES "^test_")
            message(FATAL_ERROR "The test program ${shown} is not named test_<what>.cpp")
        endif()
    endforeach()
endfunction()

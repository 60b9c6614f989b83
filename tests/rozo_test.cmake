# rozo_add_test(NAME name SOURCES ... LIBS ... [LABELS ...])
# One Qt Test executable registered with CTest, run with the offscreen platform
# from a scratch working directory so log files and data stay out of the tree.
function(rozo_add_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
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
endfunction()

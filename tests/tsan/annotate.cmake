# ThreadSanitizer build: every program links the Qt synchronisation
# annotations (tests/tsan/qt_sync_annotations.cpp), the test programs and the
# simulator alike, so the sanitizer sees Qt's locks, waits and handoffs.
add_library(rozo_tsan_qt_sync OBJECT ${CMAKE_CURRENT_LIST_DIR}/qt_sync_annotations.cpp)
target_link_libraries(rozo_tsan_qt_sync PUBLIC Qt5::Core ${CMAKE_DL_LIBS})

function(rozo_tsan_annotate_programs dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            target_link_libraries(${target} PRIVATE rozo_tsan_qt_sync)
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        rozo_tsan_annotate_programs(${subdir})
    endforeach()
endfunction()
rozo_tsan_annotate_programs(${PROJECT_SOURCE_DIR})

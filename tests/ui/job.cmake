# Job control: the couplet, start, pause and end buttons against the arm simulator.
foreach(name job_start job_moments job_lines)
    rozo_add_test(NAME ui_${name} SOURCES test_${name}.cpp
                  LIBS rozo_ui rozo_test_support LABELS integration TIMEOUT 240)
    add_dependencies(ui_${name} armsim)
endforeach()

# The teach and setting controls and the calibration workflow, against the arm simulator.
rozo_add_test(NAME ui_teach_controls SOURCES test_teach_controls.cpp
              LIBS rozo_ui rozo_test_support LABELS integration)
add_dependencies(ui_teach_controls armsim)
rozo_add_test(NAME ui_calibration SOURCES test_calibration.cpp
              LIBS rozo_ui rozo_test_support LABELS integration)
add_dependencies(ui_calibration armsim)
rozo_add_test(NAME ui_jog_controls SOURCES test_jog_controls.cpp
              LIBS rozo_ui rozo_test_support LABELS integration)
add_dependencies(ui_jog_controls armsim)
rozo_add_test(NAME ui_jog_guards SOURCES test_jog_guards.cpp
              LIBS rozo_ui rozo_test_support LABELS integration)

# The command catalogue and the motion waits, on the wire to the arm simulator.
rozo_add_test(NAME link_command_catalogue SOURCES test_command_catalogue.cpp
              LIBS rozo_link rozo_test_support LABELS integration)
add_dependencies(link_command_catalogue armsim)
rozo_add_test(NAME link_motion_waits SOURCES test_motion_waits.cpp
              LIBS rozo_link rozo_test_support LABELS integration)
add_dependencies(link_motion_waits armsim)

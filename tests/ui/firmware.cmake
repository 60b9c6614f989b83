# The firmware update: the menu action's checks and the update dialog with its
# worker, against the version service, the FTP server and the arm simulator.
rozo_add_test(NAME ui_firmware_check SOURCES test_firmware_check.cpp
              LIBS rozo_ui rozo_test_support rozo_updates_fixtures LABELS integration)
rozo_add_test(NAME ui_firmware_dialog SOURCES test_firmware_dialog.cpp
              LIBS rozo_ui rozo_test_support rozo_updates_fixtures LABELS integration)
add_dependencies(ui_firmware_dialog armsim)

# The demo update server's firmware package, updated from the menu by the demo session.
add_test(NAME ui_firmware_demo_server
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/test_firmware_demo_server.sh ${CMAKE_SOURCE_DIR}
                 ${ROZO_STAGE_DIR} $<TARGET_FILE:demo_session>)
set_tests_properties(ui_firmware_demo_server PROPERTIES LABELS integration TIMEOUT 120
                     ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

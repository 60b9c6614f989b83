# The firmware update: the menu action's checks and the update dialog with its
# worker, against the version service, the FTP server and the arm simulator.
rozo_add_test(NAME ui_firmware_check SOURCES test_firmware_check.cpp
              LIBS rozo_ui rozo_test_support rozo_updates_fixtures LABELS integration)
rozo_add_test(NAME ui_firmware_dialog SOURCES test_firmware_dialog.cpp
              LIBS rozo_ui rozo_test_support rozo_updates_fixtures LABELS integration)
add_dependencies(ui_firmware_dialog armsim)

# The firmware packets, and the transfer on the wire to the arm simulator.
rozo_add_test(NAME link_firmware_packets SOURCES test_firmware_packets.cpp LIBS rozo_link
              LABELS unit)
rozo_add_test(NAME link_firmware_transfer SOURCES test_firmware_transfer.cpp
              LIBS rozo_link rozo_test_support LABELS integration)
add_dependencies(link_firmware_transfer armsim)

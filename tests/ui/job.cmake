# Job control: the couplet, start, pause and end buttons, the typed couplet and
# the picture frame against the arm simulator.
foreach(name job_start job_moments job_lines typed_couplet couplet_set brush_controls writing_view)
    rozo_add_test(NAME ui_${name} SOURCES test_${name}.cpp
                  LIBS rozo_ui rozo_test_support LABELS integration TIMEOUT 240)
    add_dependencies(ui_${name} armsim)
endforeach()
# Typed couplets need the glyph store.
add_dependencies(ui_typed_couplet glyph_store stage_data)
add_dependencies(ui_couplet_set glyph_store tone_table stage_data)
# The orders: the queue written against the arm in memory, the journal after a crash.
rozo_add_test(NAME ui_orders SOURCES test_orders.cpp LIBS rozo_ui rozo_test_support
              LABELS integration TIMEOUT 240)

# The brush from a photo: armsim's camera in-process, the glyph store for the converted couplets.
rozo_add_test(NAME ui_brush_photo_dialog SOURCES test_brush_photo_dialog.cpp
              LIBS rozo_ui armsim_photo rozo_written_sheet rozo_test_support LABELS unit)
add_dependencies(ui_brush_photo_dialog glyph_store stage_data)

# The application pictures, drawn by our own small program at build time.
if(SORVEX_BUILD_UI)
  add_executable(sorvex_draw_pictures ${CMAKE_CURRENT_LIST_DIR}/pictures/draw_pictures.cpp)
  target_link_libraries(sorvex_draw_pictures PRIVATE Qt6::Gui)
  set_target_properties(sorvex_draw_pictures PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  set(SORVEX_PICTURES
    iconfinder_filter_1608702.png Varnoko.jpg Sorvex.png delete64.png down64.png up64.png
    arrowrightcirclefill.png arrowleftcirclefill.png)
  list(TRANSFORM SORVEX_PICTURES PREPEND ${SORVEX_RESOURCE_BUILD_DIR}/ OUTPUT_VARIABLE SORVEX_PICTURE_FILES)
  add_custom_command(
    OUTPUT ${SORVEX_PICTURE_FILES}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SORVEX_RESOURCE_BUILD_DIR}
    COMMAND sorvex_draw_pictures ${SORVEX_RESOURCE_BUILD_DIR}
    DEPENDS sorvex_draw_pictures
    COMMENT "Drawing the application pictures"
    VERBATIM)
  list(APPEND RESOURCE_OUTPUTS ${SORVEX_PICTURE_FILES})
endif()

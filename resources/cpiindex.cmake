# cpiindex.db: corruption-perception scores per country and year, from the
# table in cpi/.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
  OUTPUT ${SORVEX_RESOURCE_BUILD_DIR}/cpiindex.db
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SORVEX_RESOURCE_BUILD_DIR}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_cpi_db.py
    ${CMAKE_CURRENT_LIST_DIR}/cpi/cpi_scores.tsv ${SORVEX_RESOURCE_BUILD_DIR}/cpiindex.db
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_cpi_db.py ${CMAKE_CURRENT_LIST_DIR}/cpi/cpi_scores.tsv
  COMMENT "Generating cpiindex.db"
  VERBATIM)
list(APPEND RESOURCE_OUTPUTS ${SORVEX_RESOURCE_BUILD_DIR}/cpiindex.db)

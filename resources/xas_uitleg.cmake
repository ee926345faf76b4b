# XASuitleg.sqlite, the explanations of payroll codes, generated from the
# code list in xas/ (derived from the payroll audit file schema 2025,
# AuditfileSalaris-Versie2025_1.0.xsd, through shared/testdata/reference/
# xas2025_codelists.csv).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(XAS_SOURCE_CSV ${CMAKE_CURRENT_LIST_DIR}/xas/xas2025_codelists.csv)
add_custom_command(
  OUTPUT ${SORVEX_RESOURCE_BUILD_DIR}/XASuitleg.sqlite
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SORVEX_RESOURCE_BUILD_DIR}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_xas_db.py
    ${XAS_SOURCE_CSV} ${SORVEX_RESOURCE_BUILD_DIR}/XASuitleg.sqlite
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_xas_db.py ${XAS_SOURCE_CSV}
  COMMENT "Generating XASuitleg.sqlite"
  VERBATIM)
list(APPEND RESOURCE_OUTPUTS ${SORVEX_RESOURCE_BUILD_DIR}/XASuitleg.sqlite)

# XASuitleg.sqlite, the explanations of payroll elements and codes, generated
# from the element definitions of the payroll audit file 2025 (functional
# hierarchy: labels, definitions, code texts) and the code list derived from
# AuditfileSalaris-Versie2025_1.0.xsd, both in xas/.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(XAS_SOURCE_CSV ${CMAKE_CURRENT_LIST_DIR}/xas/xas2025_codelists.csv)
set(XAS_SOURCE_JSON ${CMAKE_CURRENT_LIST_DIR}/xas/xas2025_definitions.json)
add_custom_command(
  OUTPUT ${SORVEX_RESOURCE_BUILD_DIR}/XASuitleg.sqlite
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SORVEX_RESOURCE_BUILD_DIR}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_xas_db.py
    ${XAS_SOURCE_CSV} ${XAS_SOURCE_JSON} ${SORVEX_RESOURCE_BUILD_DIR}/XASuitleg.sqlite
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_xas_db.py ${XAS_SOURCE_CSV} ${XAS_SOURCE_JSON}
  COMMENT "Generating XASuitleg.sqlite"
  VERBATIM)
list(APPEND RESOURCE_OUTPUTS ${SORVEX_RESOURCE_BUILD_DIR}/XASuitleg.sqlite)

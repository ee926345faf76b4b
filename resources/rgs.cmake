# RGS37.sqlite, the reference chart of accounts (RGS 3.7), generated from the
# code list in rgs/ (derived from erjeve/nl_erpnext_rgs_mkb,
# fixtures/rgs_classification.json.disabled @ 65c41ae0, MIT: the MKB subset).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(RGS_SOURCE_CSV ${CMAKE_CURRENT_LIST_DIR}/rgs/rgs_mkb_3.7.csv)
add_custom_command(
  OUTPUT ${SORVEX_RESOURCE_BUILD_DIR}/RGS37.sqlite
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SORVEX_RESOURCE_BUILD_DIR}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_rgs_db.py
    ${RGS_SOURCE_CSV} ${SORVEX_RESOURCE_BUILD_DIR}/RGS37.sqlite
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_rgs_db.py ${RGS_SOURCE_CSV}
  COMMENT "Generating RGS37.sqlite"
  VERBATIM)
list(APPEND RESOURCE_OUTPUTS ${SORVEX_RESOURCE_BUILD_DIR}/RGS37.sqlite)

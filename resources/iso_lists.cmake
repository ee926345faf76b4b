# countryiso.db and curiso.db, generated from Debian's iso-codes package.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ISO_CODES_JSON_DIR /usr/share/iso-codes/json CACHE PATH "iso-codes JSON data")
set(ISO_CODES_LOCALE_DIR /usr/share/locale CACHE PATH "iso-codes translations")
add_custom_command(
  OUTPUT ${SORVEX_RESOURCE_BUILD_DIR}/countryiso.db ${SORVEX_RESOURCE_BUILD_DIR}/curiso.db
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SORVEX_RESOURCE_BUILD_DIR}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_iso_db.py
    ${ISO_CODES_JSON_DIR} ${ISO_CODES_LOCALE_DIR}
    ${SORVEX_RESOURCE_BUILD_DIR}/countryiso.db ${SORVEX_RESOURCE_BUILD_DIR}/curiso.db
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_iso_db.py
    ${ISO_CODES_JSON_DIR}/iso_3166-1.json ${ISO_CODES_JSON_DIR}/iso_4217.json
  COMMENT "Generating countryiso.db and curiso.db"
  VERBATIM)
list(APPEND RESOURCE_OUTPUTS
  ${SORVEX_RESOURCE_BUILD_DIR}/countryiso.db ${SORVEX_RESOURCE_BUILD_DIR}/curiso.db)
